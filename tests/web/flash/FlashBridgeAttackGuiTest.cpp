// The Flash bridge as a hostile page meets it: a page with no Flash content
// calls the bridge with XMLHttpRequest, as the movie script does, and tries
// to get more through it than Flash gave a movie. Every host is the local
// test server, which records exactly what reached it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QTimer>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <iostream>
#include <memory>

#include "app/ProgramSession.h"
#include "support/BrowserWindowTest.h"
#include "support/ExtraHostRules.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashPlayer.h"
#include "web/flash/PlayerRequestFilter.h"

namespace {

// Names the bridge looks up itself, with the answers a case gives.
const char kLookupRule[] = "EXCLUDE *.lookup.test";

using Reply = RecordingHttpServer::Reply;
using Request = RecordingHttpServer::Request;

const char kGifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
const QByteArray kGif(kGifBytes, sizeof kGifBytes - 1);
// What the page's script reports for the GIF.
const QString kGifLoaded = QStringLiteral("loaded 200 image/gif %1").arg(kGif.size());
const QByteArray kAllowPageHosts =
    "<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\"/></cross-domain-policy>";

Reply reply(const QByteArray& body, const QByteArray& type, QList<QByteArray> headers = {}) {
  Reply r;
  r.body = body;
  r.contentType = type;
  r.extraHeaders = headers;
  return r;
}

Reply policyFile(const QByteArray& body = kAllowPageHosts, const QByteArray& type = "text/x-cross-domain-policy",
                 QList<QByteArray> headers = {}) {
  return reply(body, type, headers);
}

// The attacker's page: bridge(tag, url, method, type, body) asks the bridge
// as the movie script does and keeps what came back under the tag.
const char kAttackerPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script>"
    "window.__r = {};"
    "function bridge(tag, u, m, t, b) {"
    "  var q = '?u=' + encodeURIComponent(u) + '&m=' + encodeURIComponent(m);"
    "  if (t !== null) q += '&t=' + encodeURIComponent(t);"
    "  if (b !== null) q += '&b=' + encodeURIComponent(btoa(b));"
    "  var x = new XMLHttpRequest();"
    "  x.open('GET', 'morvane-player://net/fetch' + q);"
    "  x.onload = function () { __r[tag] = 'loaded ' + x.status + ' ' + (x.getResponseHeader('Content-Type') || '') +"
    "                                      ' ' + x.responseText.length; };"
    "  x.onerror = function () { __r[tag] = 'error'; };"
    "  x.send();"
    "}"
    "</script></head><body>attacker</body></html>";

class FlashBridgeAttackTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    testServer().setRoute(QStringLiteral("/bridge/attacker.html"), reply(kAttackerPage, "text/html; charset=utf-8"));
    ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bridge/attacker.html")));
    ASSERT_NE(bridge(), nullptr);
    m_logStart = bridge()->logCount();
    testServer().clearRequests();
  }
  void TearDown() override {
    if (bridge()) bridge()->setLimits(FlashNetworkBridge::Limits());
    if (bridge()) bridge()->setLookup({});
    if (bridge()) bridge()->budget()->setLimit(m_budgetLimit);
    BrowserWindowTest::TearDown();
  }

  static FlashNetworkBridge* bridge() { return gui_test::session().browserProfile().flashPlayer()->bridge(); }
  QStringList log() const { return bridge()->logSince(m_logStart); }
  std::string logText() const { return log().join(QLatin1Char('\n')).toStdString(); }

  static QString quoted(const QByteArray& s) {
    QString out = QStringLiteral("'");
    for (const char c : s) out += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
    return out + QLatin1Char('\'');
  }
  // Asks the bridge from the page; the answer as "loaded <status> <type> <length>" or "error".
  QString ask(const QString& tag, const QString& url, const QByteArray& method = "GET", const QByteArray* type = nullptr,
              const QByteArray* body = nullptr, int timeoutMs = 20000) {
    send(tag, url, method, type, body);
    return result(tag, timeoutMs);
  }
  void send(const QString& tag, const QString& url, const QByteArray& method = "GET", const QByteArray* type = nullptr,
            const QByteArray* body = nullptr) {
    sendFrom(m_browser, tag, url, method, type, body);
  }
  static void sendFrom(WebBrowser* page, const QString& tag, const QString& url, const QByteArray& method = "GET",
                       const QByteArray* type = nullptr, const QByteArray* body = nullptr) {
    sendFrom(page->page(), tag, url, method, type, body);
  }
  static void sendFrom(QWebEnginePage* page, const QString& tag, const QString& url, const QByteArray& method = "GET",
                       const QByteArray* type = nullptr, const QByteArray* body = nullptr) {
    evaluateIn(page, QStringLiteral("bridge(%1, %2, %3, %4, %5), 0")
                         .arg(quoted(tag.toUtf8()), quoted(url.toUtf8()), quoted(method),
                              type ? quoted(*type) : QStringLiteral("null"), body ? quoted(*body) : QStringLiteral("null")));
  }
  QString result(const QString& tag, int timeoutMs = 20000) { return resultIn(m_browser, tag, timeoutMs); }
  static QString resultIn(WebBrowser* page, const QString& tag, int timeoutMs = 20000) {
    return resultIn(page->page(), tag, timeoutMs);
  }
  static QString resultIn(QWebEnginePage* page, const QString& tag, int timeoutMs = 20000) {
    QString answer;
    gui_test::waitUntil([&] {
      answer = answerNow(page, tag);
      return !answer.isEmpty();
    }, timeoutMs);
    return answer;
  }
  // What the page holds under the tag now: empty while the request is under way.
  static QString answerNow(WebBrowser* page, const QString& tag) { return answerNow(page->page(), tag); }
  static QString answerNow(QWebEnginePage* page, const QString& tag) {
    return evaluateIn(page, QStringLiteral("__r[%1] || ''").arg(quoted(tag.toUtf8()))).toString();
  }
  // As gui_test::evaluateInPage, for any page of the profile.
  static QVariant evaluateIn(QWebEnginePage* page, const QString& script) { return gui_test::evaluateInPage(page, script); }
  // The attacker's page in a page of the program's profile that is not the
  // program's own page class: none of its refusals, only the profile's and
  // the bridge's. Null when it did not load.
  static std::unique_ptr<QWebEnginePage> openPlainPage(const QString& url) {
    auto page = std::make_unique<QWebEnginePage>(gui_test::session().browserProfile().profile());
    // The program's scripts, which each of its own pages holds.
    page->scripts().insert(gui_test::session().browserProfile().pageScripts());
    bool done = false;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(), [&](bool) { done = true; },
                     Qt::SingleShotConnection);
    page->load(QUrl(url));
    if (!gui_test::waitUntil([&] { return done; }, 20000)) return nullptr;
    if (evaluateIn(page.get(), QStringLiteral("typeof bridge")).toString() != QLatin1String("function")) return nullptr;
    return page;
  }
  // A new element of the page pointed at `url` (by `attribute`; `rel` for a
  // link); its load or error event is kept under the tag.
  static void pointAt(QWebEnginePage* page, const QString& tag, const char* element, const char* attribute, const QString& url,
                      const char* rel = "") {
    evaluateIn(page, QStringLiteral("(function (tag, name, attribute, rel, url) {"
                                    "  var e = document.createElement(name);"
                                    "  if (rel) e.rel = rel;"
                                    "  e.onload = function () { __r[tag] = 'load'; };"
                                    "  e.onerror = function () { __r[tag] = 'error'; };"
                                    "  e.setAttribute(attribute, url);"
                                    "  document.body.appendChild(e);"
                                    "  return 0; })(%1, %2, %3, %4, %5)")
                         .arg(quoted(tag.toUtf8()), quoted(element), quoted(attribute), quoted(rel), quoted(url.toUtf8())));
  }
  // The bridge's address for a request of `target`, as markup would name it.
  static QString bridged(const QString& target, const char* method = "GET") {
    return QStringLiteral("morvane-player://net/fetch?m=%1&u=").arg(QString::fromLatin1(method)) +
           QString::fromLatin1(QUrl::toPercentEncoding(target));
  }
  // The attacker's page at another origin, in a second browser of the same
  // profile, and so before the same bridge; null when it did not load.
  static std::unique_ptr<WebBrowser> openSecondPage(const QString& url) {
    auto page = std::make_unique<WebBrowser>(gui_test::session().browserProfile());
    page->resize(640, 480);
    page->move(660, 0);
    page->show();
    bool done = false;
    QObject::connect(page->page(), &QWebEnginePage::loadFinished, page.get(), [&](bool) { done = true; },
                     Qt::SingleShotConnection);
    page->Navigate(url);
    if (!gui_test::waitUntil([&] { return done; }, 20000)) return nullptr;
    if (gui_test::evaluateInPage(page.get(), QStringLiteral("typeof bridge")).toString() != QLatin1String("function")) return nullptr;
    return page;
  }
  // Takes the profile's request filter out until the guard goes, failed case or not.
  [[nodiscard]] static auto requestFilterTakenOut() {
    BrowserProfile& browser = gui_test::session().browserProfile();
    browser.profile()->setUrlRequestInterceptor(nullptr);
    return qScopeGuard([&browser] { browser.profile()->setUrlRequestInterceptor(browser.playerRequestFilter()); });
  }
  // The log's lines for one address whose verdict starts so.
  QStringList verdicts(const QString& prefix, const QString& url) const {
    QStringList out;
    for (const QString& line : log())
      if (line.startsWith(prefix) && line.endsWith(QLatin1Char(' ') + url)) out << line;
    return out;
  }
  // A GIF whose head goes at once and whose body waits for releaseHeld().
  static void serveHeldGif(const QString& host, const QString& path) {
    Reply held = reply(kGif, "image/gif");
    held.held = true;
    testServer().setRoute(host, path, held);
  }
  static int seen(const std::function<bool(const Request&)>& match) { return testServer().count(match); }
  static int seenPath(const QString& path) {
    return seen([&](const Request& r) { return r.path == path; });
  }

  qint64 m_logStart = 0;
  const qint64 m_budgetLimit = bridge()->budget()->limit();
};

// A header of the request is never the page's to write: a content type
// with a line break, a NUL or past its length is refused before anything
// leaves, a second request cannot be smuggled behind the first, and a GET
// carries no type at all.
TEST_F(FlashBridgeAttackTest, NoHeaderOrRequestSmuggledThroughTheContentType) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("inject.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("inject.assets.test"), QStringLiteral("/gateway"), reply("answer", "application/x-amf"));
  server.setRoute(QStringLiteral("inject.assets.test"), QStringLiteral("/image.gif"), reply(kGif, "image/gif"));
  const QByteArray smuggle =
      "text/plain\r\nContent-Length: 0\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: inject.assets.test\r\n\r\n";
  const QByteArray capture = "text/plain\r\n\r\nPOST /capture HTTP/1.1\r\nHost: inject.assets.test\r\nContent-Length: 900\r\n\r\n";
  const struct {
    const char* tag;
    QByteArray method;
    QByteArray type;
    const char* url;
    const char* expected;  // null: the GIF
  } rows[] = {
      {"crlf", "POST", "text/plain\r\nX-Injected: yes", "/gateway", "error"},
      {"lf", "POST", "text/plain\nX-Injected: yes", "/gateway", "error"},
      {"cr", "POST", "text/plain\rX-Injected: yes", "/gateway", "error"},
      {"nul", "POST", QByteArray("text/plain\0X-Injected: yes", 26), "/gateway", "error"},
      {"long", "POST", "application/" + QByteArray(300, 'a'), "/gateway", "error"},
      {"smuggle", "POST", smuggle, "/gateway", "error"},
      {"capture", "POST", capture, "/gateway", "error"},
      {"on-get", "GET", "text/plain\r\nX-Injected: yes", "/image.gif", nullptr},
      {"plain", "POST", "application/x-amf", "/gateway", "loaded 200 application/x-amf 6"},
  };
  const QByteArray body = "amf";
  for (const auto& row : rows)
    EXPECT_EQ(ask(QString::fromLatin1(row.tag), QStringLiteral("http://inject.assets.test") + QString::fromLatin1(row.url),
                  row.method, &row.type, row.method == "POST" ? &body : nullptr),
              row.expected ? QString::fromLatin1(row.expected) : kGifLoaded)
        << row.tag;
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  // Nothing extra reached the server: no injected header, no second request.
  EXPECT_EQ(seen([](const Request& r) {
              for (const QByteArray& line : r.headerLines)
                if (line.toLower().startsWith("x-injected")) return true;
              return false;
            }), 0);
  EXPECT_EQ(seenPath(QStringLiteral("/smuggled")), 0);
  EXPECT_EQ(seenPath(QStringLiteral("/capture")), 0);
  // Only the plain post reached the gateway, with its type; the GET went without one.
  EXPECT_EQ(seenPath(QStringLiteral("/gateway")), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/gateway") && r.contentType == "application/x-amf"; }), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/image.gif") && r.contentType.isEmpty(); }), 1);
  EXPECT_EQ(log().filter(QStringLiteral("refused:content type")).size(), 7) << logText();
}

// An answer is the page's script's alone: a frame, an object or a window
// pointed at the bridge shows nothing and fetches nothing, and what the
// script gets could not be shown as a document either.
TEST_F(FlashBridgeAttackTest, AnAnswerIsNeverADocument) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("victim.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  const QByteArray inbox = "<html><body><script>document.title = 'ran'</script>secret</body></html>";
  const QByteArray feed = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>1</script></svg>";
  server.setRoute(QStringLiteral("victim.assets.test"), QStringLiteral("/inbox.html"), reply(inbox, "text/html"));
  server.setRoute(QStringLiteral("victim.assets.test"), QStringLiteral("/feed.svg"), reply(feed, "image/svg+xml"));
  const QString bridged = QStringLiteral("morvane-player://net/fetch?m=GET&u=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("http://victim.assets.test/inbox.html")));
  gui_test::evaluateInPage(m_browser, QStringLiteral(
      "(function () {"
      "  var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f);"
      "  var o = document.createElement('object'); o.data = '%1&o'; o.type = 'text/html'; document.body.appendChild(o);"
      "  var e = document.createElement('embed'); e.src = '%1&e'; e.type = 'text/html'; document.body.appendChild(e);"
      "  return 0; })()").arg(bridged));
  // The script's own request still works, and names what it got as bytes.
  EXPECT_EQ(ask(QStringLiteral("xhr"), QStringLiteral("http://victim.assets.test/inbox.html")),
            QStringLiteral("loaded 200 application/octet-stream %1").arg(inbox.size()));
  EXPECT_EQ(ask(QStringLiteral("svg"), QStringLiteral("http://victim.assets.test/feed.svg")),
            QStringLiteral("loaded 200 application/octet-stream %1").arg(feed.size()));
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  // Only the script's request fetched the page: the frame, the object and
  // the embed never reached the bridge.
  EXPECT_EQ(seenPath(QStringLiteral("/inbox.html")), 1);
}

// Answers are bounded in size and time, policies too, and a page has a few
// requests under way at once, the rest waiting. Each row gets the time
// limits that let only its own bound end it: the size rows have minutes
// (a loaded machine may take seconds over 4 MiB), the time rows a short limit
// under answers the server makes last far longer than that.
TEST_F(FlashBridgeAttackTest, SizeTimeAndCountAreBounded) {
  FlashNetworkBridge::Limits limits;
  limits.maxBody = 4 * 1024 * 1024;
  RecordingHttpServer& server = testServer();
  Reply huge = reply(kGif, "image/gif");
  huge.generatedSize = 250ll * 1024 * 1024;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/announced.gif"), huge);
  huge.sendLength = false;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/unannounced.gif"), huge);
  Reply text = reply("not an image", "image/gif");
  text.generatedSize = 100ll * 1024 * 1024;
  text.sendLength = false;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/text.gif"), text);
  // A byte every 200 ms: the GIF alone takes over 8 s, the filler minutes.
  Reply drip = reply(kGif, "image/gif");
  drip.dripMs = 200;
  drip.generatedSize = 1000;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/drip.gif"), drip);
  // A policy that comes too slowly (a byte every 100 ms, over 10 s in all),
  // and one that is too large: neither counts.
  Reply slowPolicy = policyFile();
  slowPolicy.dripMs = 100;
  server.setRoute(QStringLiteral("slowpolicy.assets.test"), QStringLiteral("/crossdomain.xml"), slowPolicy);
  server.setRoute(QStringLiteral("slowpolicy.assets.test"), QStringLiteral("/data.txt"), reply("data", "text/plain"));
  server.setRoute(QStringLiteral("bigpolicy.assets.test"), QStringLiteral("/crossdomain.xml"),
                  policyFile("<cross-domain-policy><allow-access-from domain=\"*\"/>" + QByteArray(2 * 1024 * 1024, ' ') +
                             "</cross-domain-policy>"));
  server.setRoute(QStringLiteral("bigpolicy.assets.test"), QStringLiteral("/data.txt"), reply("data", "text/plain"));

  constexpr int kLong = 120000, kShortAnswer = 3000, kShortPolicy = 2000;
  const struct {
    const char* tag;
    const char* url;
    const char* verdict;
    int answerMs, policyMs;
  } rows[] = {
      {"announced", "http://huge.assets.test/announced.gif", "refused:too large", kLong, kLong},
      {"unannounced", "http://huge.assets.test/unannounced.gif", "refused:too large", kLong, kLong},
      {"not-an-image", "http://huge.assets.test/text.gif", "refused:no policy", kLong, kLong},
      {"drip", "http://huge.assets.test/drip.gif", "failed:time limit", kShortAnswer, kLong},
      {"slow-policy", "http://slowpolicy.assets.test/data.txt", "refused:no policy", kLong, kShortPolicy},
      {"big-policy", "http://bigpolicy.assets.test/data.txt", "refused:no policy", kLong, kLong},
  };
  for (const auto& row : rows) {
    limits.answerMs = row.answerMs;
    limits.policyMs = row.policyMs;
    bridge()->setLimits(limits);
    EXPECT_EQ(ask(QString::fromLatin1(row.tag), QString::fromLatin1(row.url), "GET", nullptr, nullptr, 2 * kLong),
              QStringLiteral("error"))
        << row.tag;
    EXPECT_EQ(log().filter(QString::fromLatin1(row.verdict) + QLatin1Char(' ') + QString::fromLatin1(row.url)).size(), 1)
        << row.tag << "\n" << logText();
  }
  EXPECT_EQ(log().filter(QStringLiteral("failed:policy time limit http://slowpolicy.assets.test")).size(), 1) << logText();
  EXPECT_EQ(log().filter(QStringLiteral("failed:policy too large http://bigpolicy.assets.test")).size(), 1) << logText();
  // Neither data file went with a policy's rights (no cookies asked for, refused as text).
  EXPECT_EQ(seen([](const Request& r) { return r.host.endsWith(QLatin1String("policy.assets.test")) && r.path == QLatin1String("/data.txt"); }),
            2);

  // Six images at once, their answers held by the server until the test lets
  // them go: four reach it, two wait in the bridge; each answer let go lets
  // one more in, and all six arrive.
  const auto atServer = [&] {
    return seen([](const Request& r) { return r.host == QLatin1String("queue.assets.test") && r.path.startsWith(QLatin1String("/slow.gif")); });
  };
  Reply held = reply(kGif, "image/gif");
  held.held = true;
  server.setRoute(QStringLiteral("queue.assets.test"), QStringLiteral("/slow.gif"), held);
  limits.answerMs = kLong;
  limits.policyMs = kLong;
  limits.idleMs = kLong;  // a held answer is silent until let go
  bridge()->setLimits(limits);
  for (int i = 0; i < 6; ++i)
    send(QStringLiteral("q%1").arg(i), QStringLiteral("http://queue.assets.test/slow.gif?%1").arg(i));
  ASSERT_TRUE(gui_test::waitUntil([&] { return server.heldAnswers() == limits.perPage; }, kLong)) << server.heldAnswers();
  for (int released = 1; released <= 2; ++released) {
    // The next one comes in only once an answer is let go.
    EXPECT_EQ(atServer(), limits.perPage + released - 1);
    server.releaseHeld(1);
    ASSERT_TRUE(gui_test::waitUntil([&] { return atServer() == limits.perPage + released; }, kLong)) << atServer();
    ASSERT_TRUE(gui_test::waitUntil([&] { return server.heldAnswers() == limits.perPage; }, kLong));
  }
  server.releaseHeld(limits.perPage);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(result(QStringLiteral("q%1").arg(i), kLong), kGifLoaded) << i;
  EXPECT_EQ(atServer(), 6);
  EXPECT_EQ(server.mostHeldAnswers(), limits.perPage) << "answers under way at once, as the server saw them";
  EXPECT_EQ(bridge()->mostUnderWay(), limits.perPage);
}

// Memory stays bounded whatever a page queues: a POST's body is bounded, and
// so are the bodies of every waiting request together; past either the
// request is refused at once, with its reason, and the others go on.
TEST_F(FlashBridgeAttackTest, WaitingBodiesStayWithinTheBudget) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("budget.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("budget.assets.test"), QStringLiteral("/gateway"), reply("answer", "application/x-amf"));
  serveHeldGif(QStringLiteral("budget.assets.test"), QStringLiteral("/slow.gif"));
  FlashNetworkBridge::Limits limits;
  limits.perPage = 1;
  limits.total = 1;
  limits.firstOfPage = 0;
  limits.maxBodyBytes = 16 * 1024;
  limits.waitingBodyBytes = 3 * 10 * 1024;
  bridge()->setLimits(limits);
  const QByteArray type = "application/x-amf";
  const QByteArray tooLarge(limits.maxBodyBytes + 1, 'x');
  EXPECT_EQ(ask(QStringLiteral("large"), QStringLiteral("http://budget.assets.test/gateway?large"), "POST", &type, &tooLarge),
            QStringLiteral("error"));
  // The one place is held: the posts wait, three within the budget, the fourth past it.
  send(QStringLiteral("hold"), QStringLiteral("http://budget.assets.test/slow.gif"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return server.heldAnswers() == 1; }));
  const QByteArray body(10 * 1024, 'y');
  for (int i = 0; i < 4; ++i)
    send(QStringLiteral("p%1").arg(i), QStringLiteral("http://budget.assets.test/gateway?%1").arg(i), "POST", &type, &body);
  EXPECT_EQ(result(QStringLiteral("p3")), QStringLiteral("error")) << "refused at once, while the others wait";
  EXPECT_EQ(answerNow(m_browser, QStringLiteral("p0")), QString()) << "still waiting";
  server.releaseHeld(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(result(QStringLiteral("p%1").arg(i)), QStringLiteral("loaded 200 application/x-amf 6")) << i;
  const QStringList refused = log().filter(QStringLiteral("refused:"));
  EXPECT_EQ(refused, (QStringList{QStringLiteral("refused:body too large http://budget.assets.test/gateway?large"),
                                  QStringLiteral("refused:memory budget http://budget.assets.test/gateway?3")}))
      << logText();
}

// Answers take their bytes from the player's one memory budget while they
// come and until the page has them: one past what is left is refused with
// its reason, and every byte taken is given back.
TEST_F(FlashBridgeAttackTest, AnswersStayWithinTheMemoryBudget) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("answers.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("answers.assets.test"), QStringLiteral("/large"), reply(QByteArray(100 * 1024, 'a'), "text/plain"));
  server.setRoute(QStringLiteral("answers.assets.test"), QStringLiteral("/small"), reply(QByteArray(40 * 1024, 'b'), "text/plain"));
  ASSERT_EQ(bridge()->budget()->held(), 0);
  bridge()->budget()->setLimit(64 * 1024);
  EXPECT_EQ(ask(QStringLiteral("large"), QStringLiteral("http://answers.assets.test/large")), QStringLiteral("error"));
  for (const char* tag : {"s1", "s2", "s3"})
    EXPECT_EQ(ask(QString::fromLatin1(tag), QStringLiteral("http://answers.assets.test/small?") + QString::fromLatin1(tag)),
              QStringLiteral("loaded 200 text/plain 40960"))
        << tag << ": what the one before took was given back\n" << logText();
  EXPECT_EQ(verdicts(QStringLiteral("refused:memory budget"), QStringLiteral("http://answers.assets.test/large")).size(), 1)
      << logText();
  EXPECT_TRUE(gui_test::waitUntil([] { return bridge()->budget()->held() == 0; })) << bridge()->budget()->held();
}

// Other protocols' ports stay closed, as the browser keeps them.
TEST_F(FlashBridgeAttackTest, TheBrowsersRestrictedPorts) {
  testServer().setRoute(QStringLiteral("ports.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  testServer().setRoute(QStringLiteral("ports.assets.test"), QStringLiteral("/port.gif"), reply(kGif, "image/gif"));
  for (const int port : {6667, 25, 22, 10080, 5060}) {
    const QString url = QStringLiteral("http://ports.assets.test:%1/port.gif").arg(port);
    EXPECT_EQ(ask(QStringLiteral("p%1").arg(port), url), QStringLiteral("error")) << port;
    EXPECT_EQ(log().filter(QStringLiteral("refused:port ") + url).size(), 1) << port << "\n" << logText();
  }
  // A port of the web is no problem: the rule's list is not everything.
  EXPECT_EQ(ask(QStringLiteral("p8080"), QStringLiteral("http://ports.assets.test:8080/port.gif")),
            kGifLoaded);
  EXPECT_EQ(seenPath(QStringLiteral("/port.gif")), 1);
}

// A policy file counts only as Flash took it: served as text or XML, under
// the host's meta-policy from its header or the file.
TEST_F(FlashBridgeAttackTest, PolicyChecksFlashMade) {
  RecordingHttpServer& server = testServer();
  const QByteArray byType = "<cross-domain-policy><site-control permitted-cross-domain-policies=\"by-content-type\"/>"
                            "<allow-access-from domain=\"*\"/></cross-domain-policy>";
  const struct {
    const char* host;
    Reply policy;
    bool allowed;
  } rows[] = {
      {"as-gif.assets.test", policyFile(kAllowPageHosts, "image/gif"), false},
      {"header-none.assets.test", policyFile(kAllowPageHosts, "text/xml", {"X-Permitted-Cross-Domain-Policies: none"}), false},
      {"header-by-type.assets.test", policyFile(kAllowPageHosts, "text/xml", {"X-Permitted-Cross-Domain-Policies: by-content-type"}), false},
      {"file-by-type.assets.test", policyFile(byType, "text/xml"), false},
      {"file-by-type-ok.assets.test", policyFile(byType, "text/x-cross-domain-policy"), true},
      {"as-xml.assets.test", policyFile(kAllowPageHosts, "application/xml"), true},
  };
  for (const auto& row : rows) {
    const QString host = QString::fromLatin1(row.host);
    server.setRoute(host, QStringLiteral("/crossdomain.xml"), row.policy);
    server.setRoute(host, QStringLiteral("/data.txt"), reply("private data", "text/plain"));
    EXPECT_EQ(ask(host, QStringLiteral("http://%1/data.txt").arg(host)),
              row.allowed ? QStringLiteral("loaded 200 text/plain 12") : QStringLiteral("error"))
        << row.host << "\n" << logText();
  }
}

// The bridge keeps a cookie only where the browser keeps it, and sends one
// only where the browser's own request would.
TEST_F(FlashBridgeAttackTest, CookiesFollowTheBrowsersRules) {
  RecordingHttpServer& server = testServer();
  for (const char* host : {"jar.assets.test", "jar2.assets.test"})
    server.setRoute(QString::fromLatin1(host), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("jar.assets.test"), QStringLiteral("/set"),
                  reply("set", "text/plain",
                        {"Set-Cookie: tld=1; Domain=test; Path=/", "Set-Cookie: host=1; Domain=jar.assets.test; Secure; Path=/",
                         "Set-Cookie: __Host-h=1; Domain=jar.assets.test; Path=/", "Set-Cookie: __Secure-s=1; Path=/",
                         "Set-Cookie: kept=1; Path=/"}));
  server.setRoute(QStringLiteral("/echo.txt"), reply("echo", "text/plain"));
  ASSERT_EQ(ask(QStringLiteral("set"), QStringLiteral("http://jar.assets.test/set")), QStringLiteral("loaded 200 text/plain 3"));
  ASSERT_EQ(ask(QStringLiteral("back"), QStringLiteral("http://jar.assets.test/echo.txt")), QStringLiteral("loaded 200 text/plain 4"));
  ASSERT_EQ(ask(QStringLiteral("sibling"), QStringLiteral("http://jar2.assets.test/echo.txt")), QStringLiteral("loaded 200 text/plain 4"));
  const auto cookieOf = [](const char* host) {
    for (const Request& r : testServer().requests())
      if (r.host == QLatin1String(host) && r.path == QLatin1String("/echo.txt")) return r.cookie;
    return QStringLiteral("(no request)");
  };
  EXPECT_EQ(cookieOf("jar.assets.test"), QStringLiteral("kept=1"));
  EXPECT_EQ(cookieOf("jar2.assets.test"), QString());
  // The browser's own load of the sibling host agrees.
  testServer().clearRequests();
  ASSERT_TRUE(navigate(QStringLiteral("http://jar2.assets.test/echo.txt")));
  EXPECT_EQ(cookieOf("jar2.assets.test"), QString());
}

// No spelling of this machine's addresses gets through, and a page of the
// local network reaches that network but not this machine.
TEST_F(FlashBridgeAttackTest, AddressSpaces) {
  testServer().setRoute(QStringLiteral("/space.gif"), reply(kGif, "image/gif"));
  const QString port = QString::number(testServer().port());
  for (const QString& host : {QStringLiteral("[::7f00:1]"), QStringLiteral("[::ffff:0:7f00:1]"), QStringLiteral("[64:ff9b::7f00:1]"),
                              QStringLiteral("[64:ff9b::a00:1]"), QStringLiteral("[2002:7f00:1::1]"), QStringLiteral("[::ffff:127.0.0.1]")}) {
    const QString url = QStringLiteral("http://%1:%2/space.gif").arg(host, port);
    EXPECT_EQ(ask(host, url), QStringLiteral("error")) << host.toStdString();
  }
  EXPECT_EQ(log().filter(QStringLiteral("refused:local network")).size(), 6) << logText();

  // A page at a private address.
  testServer().setRoute(QStringLiteral("/bridge/lan.html"), reply(kAttackerPage, "text/html; charset=utf-8"));
  ASSERT_TRUE(navigate(QStringLiteral("http://10.0.0.5/bridge/lan.html")));
  ASSERT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("location.hostname")).toString(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(ask(QStringLiteral("lan"), QStringLiteral("http://10.0.0.6/space.gif")), kGifLoaded);
  EXPECT_EQ(ask(QStringLiteral("loopback"), QStringLiteral("http://127.0.0.1:%1/space.gif").arg(port)), QStringLiteral("error"));
  EXPECT_EQ(ask(QStringLiteral("localhost"), QStringLiteral("http://localhost:%1/space.gif").arg(port)), QStringLiteral("error"));
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/space.gif"); }), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/space.gif") && r.host == QLatin1String("10.0.0.6"); }), 1);
}

}  // namespace

namespace {

// A redirect is a new request: every rule again for where it leads, and
// the bridge, not the network library, follows it.
TEST_F(FlashBridgeAttackTest, RedirectsAreJudgedAgain) {
  RecordingHttpServer& server = testServer();
  const QString port = QString::number(server.port());
  const auto redirect = [](int status, const QString& to) {
    Reply r = reply("", "text/plain", {"Location: " + to.toUtf8()});
    r.status = status;
    return r;
  };
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/to-nopolicy"),
                  redirect(302, QStringLiteral("http://redirnopolicy.assets.test/data.txt")));
  server.setRoute(QStringLiteral("redirnopolicy.assets.test"), QStringLiteral("/data.txt"), reply("secret", "text/plain"));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/to-loopback"),
                  redirect(302, QStringLiteral("http://127.0.0.1:%1/redir-target.gif").arg(port)));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/to-port"),
                  redirect(302, QStringLiteral("http://redir.assets.test:6667/redir-target.gif")));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/to-file"), redirect(302, QStringLiteral("file:///etc/passwd")));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/post-307"), redirect(307, QStringLiteral("/gateway")));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/post-302"), redirect(302, QStringLiteral("/gateway")));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/gateway"), reply("answer", "application/x-amf"));
  server.setRoute(QStringLiteral("redir.assets.test"), QStringLiteral("/loop"), redirect(302, QStringLiteral("/loop")));
  server.setRoute(QStringLiteral("/redir-target.gif"), reply(kGif, "image/gif"));

  const QByteArray type = "application/x-amf", body = "amf";
  const struct {
    const char* tag;
    const char* path;
    QByteArray method;
    const char* verdict;  // the last line of the bridge's log
  } rows[] = {
      {"nopolicy", "/to-nopolicy", "GET", "refused:no policy http://redirnopolicy.assets.test/data.txt"},
      {"loopback", "/to-loopback", "GET", "refused:local network http://127.0.0.1:PORT/redir-target.gif"},
      {"port", "/to-port", "GET", "refused:port http://redir.assets.test:6667/redir-target.gif"},
      {"file", "/to-file", "GET", "refused:scheme file:///etc/passwd"},
      {"loop", "/loop", "GET", "failed:too many redirects http://redir.assets.test/loop"},
      {"post-307", "/post-307", "POST", "policy http://redir.assets.test/gateway"},
      {"post-302", "/post-302", "POST", "policy http://redir.assets.test/gateway"},
  };
  for (const auto& row : rows) {
    ask(QString::fromLatin1(row.tag), QStringLiteral("http://redir.assets.test") + QString::fromLatin1(row.path), row.method,
        row.method == "POST" ? &type : nullptr, row.method == "POST" ? &body : nullptr);
    EXPECT_EQ(log().value(log().size() - 1), QString::fromLatin1(row.verdict).replace(QStringLiteral("PORT"), port)) << row.tag;
  }
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  // Where a redirect led off limits, nothing went there.
  EXPECT_EQ(seenPath(QStringLiteral("/redir-target.gif")), 0);
  // Without the policy's rights: a plain GET, the answer refused.
  EXPECT_EQ(seen([](const Request& r) { return r.host == QLatin1String("redirnopolicy.assets.test") && r.path == QLatin1String("/data.txt"); }), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/data.txt") && r.method == QLatin1String("GET"); }), 1);
  // Five redirects followed, the sixth refused.
  EXPECT_EQ(seenPath(QStringLiteral("/loop")), 6);
  // 307 keeps the method and body; 302 turns them into a GET, as browsers do.
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/gateway") && r.method == QLatin1String("POST") && r.body == "amf"; }), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/gateway") && r.method == QLatin1String("GET") && r.body.isEmpty(); }), 1);
}

}  // namespace

namespace {

// Without a policy only a movie or an image comes through, known by its
// first bytes, never by the type the server names.
TEST_F(FlashBridgeAttackTest, ContentWithoutAPolicyIsKnownByItsBytes) {
  const struct {
    const char* name;
    QByteArray body;
    const char* servedAs;
    bool loads;
  } rows[] = {
      {"uncompressed movie", "FWS\x0a" + QByteArray(40, '\x01'), "text/plain", true},
      {"zlib movie", "CWS\x0a" + QByteArray(40, '\x01'), "text/plain", true},
      {"lzma movie", "ZWS\x0d" + QByteArray(40, '\x01'), "text/html", true},
      {"png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\x01'), "text/plain", true},
      {"jpeg", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(40, '\x01'), "application/json", true},
      {"gif87", "GIF87a" + QByteArray(40, '\x01'), "text/plain", true},
      {"text as png", "{\"secret\": 1}" + QByteArray(40, ' '), "image/png", false},
      {"html as a movie", "<html>" + QByteArray(40, ' '), "application/x-shockwave-flash", false},
      {"almost png", QByteArray("\x89PNG\r\n\x1a\x0b", 8) + QByteArray(40, '\x01'), "image/png", false},
      {"short text", "FW", "application/x-shockwave-flash", false},
  };
  int n = 0;
  for (const auto& row : rows) {
    const QString path = QStringLiteral("/bytes/%1").arg(++n);
    testServer().setRoute(QStringLiteral("bytes.assets.test"), path, reply(row.body, row.servedAs));
    const QString answer = ask(QString::fromLatin1(row.name), QStringLiteral("http://bytes.assets.test") + path);
    EXPECT_EQ(answer.startsWith(QLatin1String("loaded 200 ")), row.loads) << row.name << ": " << answer.toStdString();
  }
}

}  // namespace

QByteArray gui_test::extraHostRules() { return kLookupRule; }

namespace {

// What a name server answers is judged before anything is sent, every
// address of it, and the address judged is the one connected to.
TEST_F(FlashBridgeAttackTest, NameLookupsAreJudgedAndPinned) {
  const QHash<QString, QList<QHostAddress>> answers = {
      {QStringLiteral("loop.lookup.test"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
      {QStringLiteral("lan.lookup.test"), {QHostAddress(QStringLiteral("10.1.2.3"))}},
      {QStringLiteral("mixed.lookup.test"), {QHostAddress(QStringLiteral("8.8.8.8")), QHostAddress(QStringLiteral("192.168.1.1"))}},
      {QStringLiteral("nat64.lookup.test"), {QHostAddress(QStringLiteral("64:ff9b::7f00:1"))}},
      {QStringLiteral("mapped.lookup.test"), {QHostAddress(QStringLiteral("::ffff:169.254.169.254"))}},
      {QStringLiteral("pin.lookup.test"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
  };
  bridge()->setLookup([answers](const QString& host, std::function<void(const QList<QHostAddress>&)> done) {
    QTimer::singleShot(0, [answers, host, done] { done(answers.value(host)); });
  });
  const QString port = QString::number(testServer().port());
  testServer().setRoute(QStringLiteral("/lookup.gif"), reply(kGif, "image/gif"));
  const struct {
    const char* host;
    const char* verdict;
  } rows[] = {
      {"loop.lookup.test", "refused:local network"}, {"lan.lookup.test", "refused:local network"},
      {"mixed.lookup.test", "refused:local network"}, {"nat64.lookup.test", "refused:local network"},
      {"mapped.lookup.test", "refused:local network"}, {"none.lookup.test", "failed:name not found"},
  };
  for (const auto& row : rows) {
    const QString url = QStringLiteral("http://%1:%2/lookup.gif").arg(QString::fromLatin1(row.host), port);
    EXPECT_EQ(ask(QString::fromLatin1(row.host), url), QStringLiteral("error")) << row.host;
    EXPECT_EQ(log().value(log().size() - 1), QString::fromLatin1(row.verdict) + QLatin1Char(' ') + url) << row.host;
  }
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  EXPECT_EQ(seenPath(QStringLiteral("/lookup.gif")), 0);

  // A page of this machine may reach it: the request goes to the address
  // the lookup gave (the system knows no such name), for the name asked.
  testServer().setRoute(QStringLiteral("/bridge/local.html"), reply(kAttackerPage, "text/html; charset=utf-8"));
  ASSERT_TRUE(navigate(QStringLiteral("http://127.0.0.1:%1/bridge/local.html").arg(port)));
  EXPECT_EQ(ask(QStringLiteral("pin"), QStringLiteral("http://pin.lookup.test:%1/lookup.gif").arg(port)), kGifLoaded);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/lookup.gif") && r.host == QLatin1String("pin.lookup.test"); }), 1);
}

}  // namespace

namespace {

// A server that never ends its answer's head or its framing holds up no
// request but its own: another page's load goes on meanwhile, and the
// hostile answer ends as a failure, its connection closed by the program.
TEST_F(FlashBridgeAttackTest, AnEndlessAnswerHoldsUpNoOtherPage) {
  FlashNetworkBridge::Limits limits;
  // Long enough that a loaded machine still loads the other page's GIF while
  // the endless answer is under way (a head that never ends counts as idle):
  // the order is what this test checks.
  limits.idleMs = 6000;
  limits.answerMs = 6000;
  bridge()->setLimits(limits);
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("calm.assets.test"), QStringLiteral("/small.gif"), reply(kGif, "image/gif"));
  const std::unique_ptr<WebBrowser> other = openSecondPage(QStringLiteral("http://other.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(other);

  // Slow enough that no size bound of the head ends them before the other page's load is done.
  const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
  const struct {
    const char* name;
    QByteArray raw;
    QByteArray endless;
  } rows[] = {
      {"header line", ok + "X-Long: ", QByteArray(64, 'a')},
      {"header lines", ok, QByteArray("X-A: b\r\n").repeated(8)},
      {"chunk extension", ok + "Transfer-Encoding: chunked\r\n\r\n1;", QByteArray(64, 'a')},
      {"continues", {}, "HTTP/1.1 100 Continue\r\n\r\n"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString tag = QString::fromLatin1(row.name);
    const QString path = QStringLiteral("/endless/%1").arg(++n);
    const QString url = QStringLiteral("http://endless.assets.test") + path;
    Reply hostile;
    hostile.raw = row.raw;
    hostile.endless = row.endless;
    server.setRoute(QStringLiteral("endless.assets.test"), path, hostile);
    const int writersBefore = server.endlessAnswers();

    QElapsedTimer clock;
    clock.start();
    send(tag, url);
    ASSERT_TRUE(server.waitFor([&](const Request& r) { return r.path == path; }));
    ASSERT_EQ(server.endlessAnswers(), writersBefore + 1);
    sendFrom(other.get(), tag, QStringLiteral("http://calm.assets.test/small.gif?%1").arg(n));
    EXPECT_EQ(resultIn(other.get(), tag), kGifLoaded);
    // Still under way when the other page had its answer: it never waited behind this one.
    EXPECT_EQ(answerNow(m_browser, tag), QString());
    const qint64 otherMs = clock.elapsed();

    EXPECT_EQ(result(tag), QStringLiteral("error"));
    const QStringList failed = verdicts(QStringLiteral("failed:"), url);
    EXPECT_EQ(failed.size(), 1) << logText();
    EXPECT_EQ(log().filter(url).size(), 1) << logText();
    // The server's writer stops only when its peer hangs up.
    EXPECT_TRUE(gui_test::waitUntil([&] { return server.endlessAnswers() == writersBefore; }, 10000));
    std::cout << "[ info ] " << row.name << ": the other page's GIF after " << otherMs << " ms, the endless answer ended after "
              << clock.elapsed() << " ms as " << failed.value(0).toStdString() << std::endl;
  }
}

// An answer cut short is a failure, never a shorter success: in each the
// GIF's bytes are all there, only the framing says more was due. Without a
// policy the bytes are judged; with one they would reach the page as they are.
TEST_F(FlashBridgeAttackTest, ACutAnswerIsAFailure) {
  using AfterRaw = Reply::AfterRaw;
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
  const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
  const QByteArray chunk = QByteArray::number(kGif.size(), 16) + "\r\n" + kGif + "\r\n";
  const struct {
    const char* name;
    QByteArray raw;
    AfterRaw after;
    bool loads;
  } rows[] = {
      {"short of its length", head + "Content-Length: " + QByteArray::number(kGif.size() + 40) + "\r\n\r\n" + kGif,
       AfterRaw::Close, false},
      {"bad chunk size", chunked + "zz\r\n" + kGif + "\r\n0\r\n\r\n", AfterRaw::Close, false},
      {"no last chunk", chunked + chunk, AfterRaw::Close, false},
      {"closed after the status line", "HTTP/1.1 200 OK\r\n", AfterRaw::Close, false},
      {"closed within the head", head, AfterRaw::Close, false},
      {"reset after the status line", "HTTP/1.1 200 OK\r\n", AfterRaw::Reset, false},
      // The same framing whole, so that the rows above fail for their cut alone.
      {"whole chunked", chunked + chunk + "0\r\n\r\n", AfterRaw::Close, true},
  };
  for (const bool withPolicy : {false, true}) {
    const QString host = withPolicy ? QStringLiteral("cutpolicy.assets.test") : QStringLiteral("cut.assets.test");
    if (withPolicy) testServer().setRoute(host, QStringLiteral("/crossdomain.xml"), policyFile());
    int n = 0;
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (withPolicy ? ", with a policy" : ""));
      const QString path = QStringLiteral("/cut/%1.gif").arg(++n);
      const QString url = QStringLiteral("http://") + host + path;
      Reply cut;
      cut.raw = row.raw;
      cut.afterRaw = row.after;
      testServer().setRoute(host, path, cut);
      EXPECT_EQ(ask(url, url), row.loads ? kGifLoaded : QStringLiteral("error"));
      const QString verdict = !row.loads ? QStringLiteral("failed:") : withPolicy ? QStringLiteral("policy") : QStringLiteral("content");
      EXPECT_EQ(verdicts(verdict, url).size(), 1) << logText();
    }
  }
}

// The shared places are shared: with none kept for a page's first request,
// two pages together have no more under way than the total, and every
// request of both comes in its turn.
TEST_F(FlashBridgeAttackTest, TheTotalHoldsAcrossPages) {
  FlashNetworkBridge::Limits limits;
  limits.perPage = 4;
  limits.total = 6;
  limits.firstOfPage = 0;
  bridge()->setLimits(limits);
  // The count is the most since the process started.
  ASSERT_LT(bridge()->mostUnderWay(), limits.total) << "an earlier case had as many under way";
  Reply drip = reply(kGif, "image/gif");
  drip.dripMs = 40;
  testServer().setRoute(QStringLiteral("shared.assets.test"), QStringLiteral("/slow.gif"), drip);
  const std::unique_ptr<WebBrowser> other = openSecondPage(QStringLiteral("http://other.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(other);
  WebBrowser* const pages[] = {m_browser, other.get()};
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 6; ++i)
      sendFrom(pages[p], QStringLiteral("s%1").arg(i), QStringLiteral("http://shared.assets.test/slow.gif?%1-%2").arg(p).arg(i));
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(resultIn(pages[p], QStringLiteral("s%1").arg(i), 60000), kGifLoaded) << p << " " << i;
  EXPECT_EQ(bridge()->mostUnderWay(), limits.total);
  EXPECT_EQ(seen([](const Request& r) { return r.path.startsWith(QLatin1String("/slow.gif?")); }), 12);
}

// A page whose requests hold every shared place still leaves another
// page its first request: that one never waits behind the first page.
TEST_F(FlashBridgeAttackTest, APageWithNothingUnderWayAlwaysStartsOne) {
  FlashNetworkBridge::Limits limits;
  limits.perPage = 4;
  limits.total = 4;
  limits.firstOfPage = 1;
  limits.minBytesPerWindow = 0;
  bridge()->setLimits(limits);
  RecordingHttpServer& server = testServer();
  serveHeldGif(QStringLiteral("held.assets.test"), QStringLiteral("/first.gif"));
  server.setRoute(QStringLiteral("calm.assets.test"), QStringLiteral("/first.gif"), reply(kGif, "image/gif"));
  for (int i = 0; i < 6; ++i) send(QStringLiteral("h%1").arg(i), QStringLiteral("http://held.assets.test/first.gif?%1").arg(i));
  ASSERT_TRUE(gui_test::waitUntil([&] { return server.heldAnswers() == limits.total; }));
  const std::unique_ptr<WebBrowser> other = openSecondPage(QStringLiteral("http://other.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(other);
  sendFrom(other.get(), QStringLiteral("first"), QStringLiteral("http://calm.assets.test/first.gif"));
  sendFrom(other.get(), QStringLiteral("second"), QStringLiteral("http://calm.assets.test/first.gif?2"));
  EXPECT_EQ(resultIn(other.get(), QStringLiteral("first"), 10000), kGifLoaded);
  EXPECT_EQ(resultIn(other.get(), QStringLiteral("second"), 10000), kGifLoaded) << "one at a time, each a first";
  EXPECT_EQ(server.heldAnswers(), limits.total) << "the first page's still hold their places";
  EXPECT_TRUE(gui_test::waitUntil([&] {
    server.releaseHeld(server.heldAnswers());
    return seen([](const Request& r) { return r.path.startsWith(QLatin1String("/first.gif")); }) == 8;
  }, 30000));
}

// Places are the page's, not its frames': a page whose frames come from
// many hosts holds no more of them than a page of one frame, and another
// page's request goes at once while all of the first page's wait.
TEST_F(FlashBridgeAttackTest, APagesFramesShareThePagesPlaces) {
  FlashNetworkBridge::Limits limits;
  limits.minBytesPerWindow = 0;  // held answers stay held for as long as the case needs
  bridge()->setLimits(limits);
  RecordingHttpServer& server = testServer();
  serveHeldGif(QStringLiteral("held.assets.test"), QStringLiteral("/slow.gif"));
  server.setRoute(QStringLiteral("calm.assets.test"), QStringLiteral("/small.gif"), reply(kGif, "image/gif"));
  // Each frame, once loaded, asks for four held answers.
  constexpr int kFrames = 12;
  server.setRoute(QStringLiteral("/bridge/holder.html"),
                  reply(QByteArray(kAttackerPage).replace("</script>", "for (var i = 0; i < 4; i++) bridge('h' + i,"
                                                                       " 'http://held.assets.test/slow.gif?' + location.host + i,"
                                                                       " 'GET', null, null);</script>"),
                        "text/html; charset=utf-8"));
  evaluateIn(m_browser->page(), QStringLiteral("for (var f = 0; f < %1; f++) { var e = document.createElement('iframe');"
                                               " e.src = 'http://frame' + f + '.assets.test/bridge/holder.html';"
                                               " document.body.appendChild(e); } 0")
                                    .arg(kFrames));
  const auto asked = [&] { return seen([](const Request& r) { return r.path.startsWith(QLatin1String("/slow.gif")); }); };
  ASSERT_TRUE(gui_test::waitUntil([&] { return asked() >= limits.perPage; }, 20000));
  // Every frame had its time to ask (their pages loaded and sent at once).
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return evaluateIn(m_browser->page(), QStringLiteral("Array.prototype.every.call(document.querySelectorAll('iframe'),"
                                                        " function (e) { return e.contentWindow && e.contentWindow.length === 0; })"))
        .toBool();
  }));
  QTest::qWait(1500);
  EXPECT_EQ(asked(), limits.perPage) << "the page's frames together hold the page's places, no more";

  const std::unique_ptr<WebBrowser> other = openSecondPage(QStringLiteral("http://other.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(other);
  QElapsedTimer clock;
  clock.start();
  sendFrom(other.get(), QStringLiteral("calm"), QStringLiteral("http://calm.assets.test/small.gif"));
  EXPECT_EQ(resultIn(other.get(), QStringLiteral("calm"), 10000), kGifLoaded);
  std::cout << "[ info ] the other page's GIF after " << clock.elapsed() << " ms" << std::endl;
  server.releaseHeld(server.heldAnswers());
  // The frames' requests all come in their turn.
  EXPECT_TRUE(gui_test::waitUntil([&] {
    server.releaseHeld(server.heldAnswers());
    return asked() == kFrames * 4;
  }, 60000)) << asked();
}

}  // namespace

namespace {

// Markup alone sends nothing through the bridge: whatever element points
// there, only a script's own request is let through, and that one still
// works beside them. The filter is what stops an image, a style sheet or a
// script here (their requests do not look like a document's to the bridge);
// the page refuses the frame and the object before they are requests.
TEST_F(FlashBridgeAttackTest, OnlyAScriptsRequestReachesTheBridge) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("markup.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  server.setRoute(QStringLiteral("markup.assets.test"), QStringLiteral("/gateway"), reply("answer", "application/x-amf"));
  const struct {
    const char* tag;
    const char* element;
    const char* attribute;
    const char* rel;
    bool frame;  // a document: the page refuses it before any request
  } rows[] = {
      {"img", "img", "src", "", false},
      {"prefetch", "link", "href", "prefetch", false},
      {"stylesheet", "link", "href", "stylesheet", false},
      {"script", "script", "src", "", false},
      {"iframe", "iframe", "src", "", true},
      {"object", "object", "data", "", true},
  };
  const auto target = [](const char* tag) { return QStringLiteral("http://markup.assets.test/gateway?") + QString::fromLatin1(tag); };
  for (const auto& row : rows)
    pointAt(m_browser->page(), QString::fromLatin1(row.tag), row.element, row.attribute, bridged(target(row.tag), "POST"), row.rel);
  for (const auto& row : rows)
    if (!row.frame) {
      EXPECT_EQ(resultIn(m_browser, QString::fromLatin1(row.tag)), QStringLiteral("error")) << row.tag;
    }
  const QByteArray type = "application/x-amf", body = "amf";
  EXPECT_EQ(ask(QStringLiteral("xhr"), target("xhr"), "POST", &type, &body), QStringLiteral("loaded 200 application/x-amf 6"));
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));

  for (const auto& row : rows) {
    const QString url = target(row.tag);
    EXPECT_EQ(verdicts(QStringLiteral("refused:not fetched by a script"), url).size(), row.frame ? 0 : 1) << row.tag << "\n" << logText();
    EXPECT_EQ(log().filter(url).size(), row.frame ? 0 : 1) << row.tag << "\n" << logText();
  }
  // Only the script's post reached the server.
  EXPECT_EQ(seen([](const Request& r) { return r.path.startsWith(QLatin1String("/gateway")); }), 1);
  EXPECT_EQ(seen([](const Request& r) { return r.path == QLatin1String("/gateway?xhr") && r.method == QLatin1String("POST"); }), 1);
}

// Three guards keep an answer from being shown as a document: the profile's
// filter, the program's pages' refusal of navigations to the scheme, and the
// bridge's own look at a request's headers. Each holds with the others out.

// What the documents below ask for: a page with a policy, so that whatever
// got past every guard would be fetched and logged as "policy".
QString documentTarget(const char* tag) { return QStringLiteral("http://document.assets.test/inbox.html?") + QString::fromLatin1(tag); }

const struct {
  const char* tag;
  const char* element;
  const char* attribute;
} kDocuments[] = {{"frame", "iframe", "src"}, {"object", "object", "data"}};
// And the page itself, navigated by its script.
const char kTop[] = "top";

void serveDocumentTarget() {
  testServer().setRoute(QStringLiteral("document.assets.test"), QStringLiteral("/crossdomain.xml"), policyFile());
  testServer().setRoute(QStringLiteral("document.assets.test"), QStringLiteral("/inbox.html"), reply("<html>secret</html>", "text/html"));
}

int documentTargetFetches() {
  return testServer().count([](const Request& r) { return r.host == QLatin1String("document.assets.test") && r.path != QLatin1String("/crossdomain.xml"); });
}

// The filter alone, in a page that lets any navigation go: with the filter
// out, the bridge would see these and log its own refusal instead.
TEST_F(FlashBridgeAttackTest, TheFilterAloneKeepsDocumentsFromTheBridge) {
  serveDocumentTarget();
  const std::unique_ptr<QWebEnginePage> plain = openPlainPage(QStringLiteral("http://user.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(plain);
  for (const auto& d : kDocuments)
    pointAt(plain.get(), QString::fromLatin1(d.tag), d.element, d.attribute, bridged(documentTarget(d.tag)));
  evaluateIn(plain.get(), QStringLiteral("location.href = %1, 0").arg(quoted(bridged(documentTarget(kTop)).toUtf8())));
  EXPECT_TRUE(gui_test::waitUntil([&] { return log().size() == 3; })) << logText();
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));

  QStringList expected;
  for (const char* tag : {kDocuments[0].tag, kDocuments[1].tag, kTop})
    expected << QStringLiteral("refused:not fetched by a script ") + documentTarget(tag);
  QStringList got = log();
  got.sort();
  expected.sort();
  EXPECT_EQ(got, expected) << logText();
  EXPECT_EQ(documentTargetFetches(), 0);
}

// The page alone: with the filter out, the program's page lets no frame,
// object or navigation of its own become a request. Were the page to let
// them go, the bridge would log its refusal of them (as the next case shows
// it does) before the script's request that follows here is answered.
TEST_F(FlashBridgeAttackTest, ThePageAloneKeepsDocumentsFromTheBridge) {
  serveDocumentTarget();
  const auto restore = requestFilterTakenOut();
  for (const auto& d : kDocuments)
    pointAt(m_browser->page(), QString::fromLatin1(d.tag), d.element, d.attribute, bridged(documentTarget(d.tag)));
  evaluateIn(m_browser->page(), QStringLiteral("location.href = %1, 0").arg(quoted(bridged(documentTarget(kTop)).toUtf8())));
  EXPECT_EQ(ask(QStringLiteral("xhr"), documentTarget("xhr")), QStringLiteral("loaded 200 application/octet-stream 19"));
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));

  EXPECT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("location.pathname")).toString(), QStringLiteral("/bridge/attacker.html"));
  EXPECT_EQ(log(), QStringList{QStringLiteral("policy ") + documentTarget("xhr")}) << logText();
  EXPECT_EQ(documentTargetFetches(), 1);
}

// The bridge alone: with the filter out, in a page that lets any navigation
// go, the documents' requests reach the bridge, which refuses them by their
// headers. Without that check they would be fetched (the target has a
// policy) and logged as "policy".
TEST_F(FlashBridgeAttackTest, TheBridgeAloneRefusesDocumentsRequests) {
  serveDocumentTarget();
  const auto restore = requestFilterTakenOut();
  const std::unique_ptr<QWebEnginePage> plain = openPlainPage(QStringLiteral("http://user.qzone.qq.com/bridge/attacker.html"));
  ASSERT_TRUE(plain);
  for (const auto& d : kDocuments)
    pointAt(plain.get(), QString::fromLatin1(d.tag), d.element, d.attribute, bridged(documentTarget(d.tag)));
  sendFrom(plain.get(), QStringLiteral("xhr"), documentTarget("xhr"));
  EXPECT_EQ(resultIn(plain.get(), QStringLiteral("xhr")), QStringLiteral("loaded 200 application/octet-stream 19"));
  evaluateIn(plain.get(), QStringLiteral("location.href = %1, 0").arg(quoted(bridged(documentTarget(kTop)).toUtf8())));
  EXPECT_TRUE(gui_test::waitUntil([&] { return !log().filter(documentTarget(kTop)).isEmpty(); })) << logText();
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));

  const QString refused = QStringLiteral("refused:not a script's request ");
  const QStringList got = log();
  EXPECT_EQ(got.size(), 4) << logText();
  // The documents' refusals came before the script's request was answered,
  // which the previous case relies on.
  const qsizetype answered = got.indexOf(QStringLiteral("policy ") + documentTarget("xhr"));
  EXPECT_GE(answered, 0) << logText();
  for (const auto& d : kDocuments) {
    const qsizetype at = got.indexOf(refused + documentTarget(d.tag));
    EXPECT_TRUE(at >= 0 && at < answered) << d.tag << "\n" << logText();
  }
  EXPECT_EQ(got.value(got.size() - 1), refused + documentTarget(kTop)) << logText();
  EXPECT_EQ(documentTargetFetches(), 1);
}

// An EventSource reaches the bridge as a script's request would: it is
// refused there (Flash had none), and its target is never asked.
TEST_F(FlashBridgeAttackTest, AnEventSourceIsRefused) {
  serveDocumentTarget();
  evaluateIn(m_browser->page(), QStringLiteral("new EventSource(%1), 0").arg(quoted(bridged(documentTarget("events")).toUtf8())));
  EXPECT_TRUE(gui_test::waitUntil([&] { return !log().filter(documentTarget("events")).isEmpty(); })) << logText();
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  EXPECT_EQ(log().filter(documentTarget("events")), QStringList{QStringLiteral("refused:an event stream ") + documentTarget("events")})
      << logText();
  EXPECT_EQ(documentTargetFetches(), 0);
}

// A policy counts for the address it came from: a name that now resolves
// to another server (DNS rebinding) gets that server's policy asked, and
// without one the answer goes without the first's rights.
TEST_F(FlashBridgeAttackTest, APolicyStaysWithItsAddress) {
  RecordingHttpServer& first = testServer();
  const quint16 port = first.port();
  RecordingHttpServer second;
  if (!second.listen(QHostAddress(QStringLiteral("127.0.0.2")), port))
    GTEST_SKIP() << "127.0.0.2 cannot take port " << port;
  // A name of its own each run: the process keeps policies and cookies across cases.
  static int run = 0;
  const QString name = QStringLiteral("rebind%1.lookup.test").arg(++run);
  auto address = std::make_shared<QHostAddress>(QStringLiteral("127.0.0.1"));
  bridge()->setLookup([address, name](const QString& host, std::function<void(const QList<QHostAddress>&)> done) {
    const QList<QHostAddress> answer = host == name ? QList<QHostAddress>{*address} : QList<QHostAddress>{};
    QTimer::singleShot(0, [answer, done] { done(answer); });
  });
  // A page of this machine, so that loopback may be reached at all.
  first.setRoute(QStringLiteral("/bridge/local.html"), reply(kAttackerPage, "text/html; charset=utf-8"));
  ASSERT_TRUE(navigate(QStringLiteral("http://127.0.0.1:%1/bridge/local.html").arg(port)));
  const QByteArray allowPage = "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/></cross-domain-policy>";
  first.setRoute(name, QStringLiteral("/crossdomain.xml"), policyFile(allowPage));
  first.setRoute(name, QStringLiteral("/data.txt"),
                 reply("private data", "text/plain", {"Set-Cookie: session=1; Path=/"}));
  second.setRoute(QStringLiteral("/data.txt"), reply("private data", "text/plain"));
  const QString url = QStringLiteral("http://%1:%2/data.txt").arg(name).arg(port);
  const auto requestsFor = [&name](const RecordingHttpServer& server, const char* path) {
    QList<Request> out;
    for (const Request& r : server.requests())
      if (r.host == name && r.path == QLatin1String(path)) out << r;
    return out;
  };
  const auto dataFor = [&](const RecordingHttpServer& server) { return requestsFor(server, "/data.txt"); };

  // With the policy: the answer, and the cookie it set goes back the next time.
  EXPECT_EQ(ask(QStringLiteral("set"), url), QStringLiteral("loaded 200 text/plain 12"));
  EXPECT_EQ(ask(QStringLiteral("again"), url), QStringLiteral("loaded 200 text/plain 12"));
  ASSERT_EQ(dataFor(first).size(), 2);
  EXPECT_EQ(dataFor(first).value(1).cookie, QStringLiteral("session=1"));
  EXPECT_EQ(requestsFor(first, "/crossdomain.xml").size(), 1);

  // The same name, now the other address, within the policy's time.
  *address = QHostAddress(QStringLiteral("127.0.0.2"));
  EXPECT_EQ(ask(QStringLiteral("rebound"), url), QStringLiteral("error"));
  EXPECT_EQ(log().value(log().size() - 1), QStringLiteral("refused:no policy ") + url) << logText();
  EXPECT_EQ(requestsFor(second, "/crossdomain.xml").size(), 1);
  ASSERT_EQ(dataFor(second).size(), 1);
  EXPECT_EQ(dataFor(second).value(0).cookie, QString());
  EXPECT_EQ(dataFor(first).size(), 2);
}

// A head that never ends, sent fast, ends at the head's size bound long
// before any time limit, and its connection with it.
TEST_F(FlashBridgeAttackTest, AFastEndlessHeadEndsAtItsSizeBound) {
  FlashNetworkBridge::Limits limits;
  limits.idleMs = 60000;
  limits.answerMs = 60000;
  bridge()->setLimits(limits);
  RecordingHttpServer& server = testServer();
  Reply flood;
  flood.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
  flood.endless = ("X-A: " + QByteArray(1000, 'b') + "\r\n").repeated(16);
  flood.endlessMs = 1;
  server.setRoute(QStringLiteral("flood.assets.test"), QStringLiteral("/head.gif"), flood);
  const QString url = QStringLiteral("http://flood.assets.test/head.gif");
  const int writersBefore = server.endlessAnswers();

  EXPECT_EQ(ask(QStringLiteral("flood"), url), QStringLiteral("error"));
  EXPECT_EQ(log().filter(url), QStringList{QStringLiteral("failed:header too large ") + url}) << logText();
  // The server's writer stops only when its peer hangs up.
  EXPECT_TRUE(gui_test::waitUntil([&] { return server.endlessAnswers() == writersBefore; }, 10000));
}

}  // namespace

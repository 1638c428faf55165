// The program's resident memory while one page asks the Flash bridge for
// four huge answers at once (250 MiB each, with and without a length), and
// after; and how long another page's ordinary request takes while the first
// page's hostile answers stream. Prints tables; asserts nothing about the figures.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/ProgramSession.h"
#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/flash/FlashNetworkBridge.h"
#include "web/WebBrowser.h"
#include "web/flash/FlashPlayer.h"

namespace {

// The HTTP module is built beside the program, not beside the bench.
[[maybe_unused]] const bool kHttpModuleNamed = [] {
  if (!qEnvironmentVariableIsSet("MORVANE_HTTP_MODULE")) qputenv("MORVANE_HTTP_MODULE", MORVANE_HTTP_MODULE_BUILT);
  return true;
}();

double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

class BridgeMemory : public BrowserWindowTest {
 protected:
  // The page that pulls through the bridge, on every host, and a small image on plain.assets.test.
  static void servePullPageAndImage();
  // A second browser of the profile on another origin's pull page; null when it did not load.
  static std::unique_ptr<WebBrowser> otherPage();
  // Loads the small image `n` times from `page`, one at a time: the milliseconds of each.
  static QList<double> timeOrdinary(WebBrowser* page, int n);
};

// Asks the bridge for `path` on `host` n times; __done counts the answers, __ms holds each one's time.
const char kPullPage[] =
    "<!doctype html><script>window.__done = 0; window.__ms = [];"
    "function pull(host, path, n) { for (var i = 0; i < n; i++) { var t0 = performance.now();"
    "var x = new XMLHttpRequest(); x.open('GET', 'morvane-player://net/fetch?m=GET&u=' +"
    "encodeURIComponent('http://' + host + path + '?' + i)); x.responseType = 'arraybuffer';"
    "x.onloadend = function () { __ms.push(performance.now() - t0); __done++; }; x.send(); } }</script>";

double median(QList<double> values) {
  if (values.isEmpty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BridgeMemory::servePullPageAndImage() {
  RecordingHttpServer& server = testServer();
  RecordingHttpServer::Reply page;
  page.body = kPullPage;
  server.setRoute(QStringLiteral("/bench/pull.html"), page);
  RecordingHttpServer::Reply gif;
  gif.contentType = "image/gif";
  gif.body = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray(50, '\0');
  server.setRoute(QStringLiteral("plain.assets.test"), QStringLiteral("/small.gif"), gif);
}

std::unique_ptr<WebBrowser> BridgeMemory::otherPage() {
  auto other = std::make_unique<WebBrowser>(gui_test::session().browserProfile());
  other->resize(320, 240);
  other->show();
  bool loaded = false;
  QObject::connect(other->page(), &QWebEnginePage::loadFinished, other.get(), [&](bool) { loaded = true; });
  other->Navigate(QStringLiteral("http://other.qzone.qq.com/bench/pull.html"));
  if (!gui_test::waitUntil([&] { return loaded; }, 20000)) return nullptr;
  return other;
}

QList<double> BridgeMemory::timeOrdinary(WebBrowser* page, int n) {
  gui_test::evaluateInPage(page, QStringLiteral("__done = 0, __ms = [], 0"));
  for (int i = 0; i < n; ++i) {
    gui_test::evaluateInPage(page, QStringLiteral("pull('plain.assets.test', '/small.gif', 1), 0"));
    gui_test::waitUntil([&] { return gui_test::evaluateInPage(page, QStringLiteral("__done")).toInt() > i; }, 120000);
  }
  QList<double> ms;
  for (const QVariant& v : gui_test::evaluateInPage(page, QStringLiteral("__ms")).toList()) ms << v.toDouble();
  return ms;
}

double slowest(const QList<double>& ms) { return ms.isEmpty() ? -1 : *std::max_element(ms.cbegin(), ms.cend()); }

TEST_F(BridgeMemory, FourHugeAnswersAtOnce) {
  RecordingHttpServer& server = testServer();
  RecordingHttpServer::Reply page;
  page.body = "<!doctype html><script>window.__done = 0; function pull(path, n) { for (var i = 0; i < n; i++) {"
              "var x = new XMLHttpRequest(); x.open('GET', 'morvane-player://net/fetch?m=GET&u=' +"
              "encodeURIComponent('http://huge.assets.test' + path + '?' + i)); x.responseType = 'arraybuffer';"
              "x.onloadend = function () { __done++; }; x.send(); } }</script>";
  server.setRoute(QStringLiteral("/bench/page.html"), page);
  RecordingHttpServer::Reply huge;
  huge.contentType = "image/gif";
  huge.body = "GIF89a";
  huge.generatedSize = 250ll * 1024 * 1024;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/announced.gif"), huge);
  huge.sendLength = false;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/unannounced.gif"), huge);
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bench/page.html")));

  std::printf("| answers (4 at once, 250 MiB each) | RSS before MiB | peak MiB | after MiB | seconds | verdicts |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const char* path : {"/announced.gif", "/unannounced.gif"}) {
    gui_test::evaluateInPage(m_browser, QStringLiteral("__done = 0, 0"));
    FlashNetworkBridge* bridge = gui_test::session().browserProfile().flashPlayer()->bridge();
    const qint64 logStart = bridge->logCount();
    const double before = residentMiB();
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMiB()); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    gui_test::evaluateInPage(m_browser, QStringLiteral("pull('%1', 4), 0").arg(QString::fromLatin1(path)));
    gui_test::waitUntil([&] { return gui_test::evaluateInPage(m_browser, QStringLiteral("__done")).toInt() == 4; }, 600000);
    const double seconds = clock.elapsed() / 1000.0;
    sampler.stop();
    QTimer::singleShot(1000, [] {});
    gui_test::waitUntil([] { return false; }, 1000);  // let freed blocks go back
    const double after = residentMiB();
    std::printf("| %s | %.0f | %.0f | %.0f | %.1f | %s |\n", path, before, peak, after, seconds,
                qPrintable(bridge->logSince(logStart).replaceInStrings(QRegularExpression(QStringLiteral(" http.*")), QString()).join(QLatin1Char(','))));
  }
}

// Another page's ordinary image, one request at a time, first with nothing
// else under way, then while the first page holds four endless answers of
// each kind (the bridge's per-page share) open.
TEST_F(BridgeMemory, AnOrdinaryRequestWhileHostileAnswersStream) {
  RecordingHttpServer& server = testServer();
  servePullPageAndImage();
  const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n";
  const struct {
    const char* name;
    QByteArray raw, endless;
  } kinds[] = {
      {"none", {}, {}},
      {"endless header line", ok + "X-Long: ", QByteArray(64, 'a')},
      {"endless header lines", ok, QByteArray("X-A: b\r\n").repeated(8)},
      {"endless chunk line", ok + "Transfer-Encoding: chunked\r\n\r\n1;", QByteArray(64, 'a')},
      {"endless 100 Continue", {}, "HTTP/1.1 100 Continue\r\n\r\n"},
  };
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bench/pull.html")));
  const std::unique_ptr<WebBrowser> other = otherPage();
  ASSERT_TRUE(other);

  constexpr int kOrdinary = 20;
  std::printf("\n| while the first page streams | ordinary requests | median ms | slowest ms | all loaded |\n");
  std::printf("|---|---|---|---|---|\n");
  int n = 0;
  for (const auto& kind : kinds) {
    if (!kind.endless.isEmpty()) {
      RecordingHttpServer::Reply hostile;
      hostile.raw = kind.raw;
      hostile.endless = kind.endless;
      const QString path = QStringLiteral("/hostile/%1").arg(++n);
      server.setRoute(QStringLiteral("hostile.assets.test"), path, hostile);
      gui_test::evaluateInPage(m_browser, QStringLiteral("pull('hostile.assets.test', '%1', 4), 0").arg(path));
      gui_test::waitUntil([&] { return server.endlessAnswers() >= 4; }, 10000);
    }
    const QList<double> ms = timeOrdinary(other.get(), kOrdinary);
    std::printf("| %s | %d | %.1f | %.1f | %s |\n", kind.name, kOrdinary, median(ms), slowest(ms),
                ms.size() == kOrdinary ? "yes" : "no");
    // The hostile answers end at the bridge's limits before the next kind.
    gui_test::waitUntil([&] { return server.endlessAnswers() == 0; }, 180000);
  }
}

// Another page's ordinary image while one page holds answers from many
// frames: 12 frames of 12 hosts, each asking for four answers that trickle
// at 20 bytes a second. The frames share their page's places.
TEST_F(BridgeMemory, AnOrdinaryRequestWhileOnePagesFramesHoldTrickles) {
  RecordingHttpServer& server = testServer();
  servePullPageAndImage();
  RecordingHttpServer::Reply holder;
  holder.body = QByteArray(kPullPage) + "<script>pull('drip.assets.test', '/drip.gif?' + location.host, 4);</script>";
  server.setRoute(QStringLiteral("/bench/holder.html"), holder);
  RecordingHttpServer::Reply drip;
  drip.contentType = "image/gif";
  drip.body = QByteArray("GIF89a") + QByteArray(4096, '\0');
  drip.dripMs = 50;
  server.setRoute(QStringLiteral("drip.assets.test"), QStringLiteral("/drip.gif"), drip);
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bench/pull.html")));
  const std::unique_ptr<WebBrowser> other = otherPage();
  ASSERT_TRUE(other);

  constexpr int kOrdinary = 20;
  std::printf("\n| while the first page's frames hold | frames | ordinary requests | median ms | slowest ms | all loaded |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const int frames : {0, 12}) {
    gui_test::evaluateInPage(m_browser, QStringLiteral("for (var f = 0; f < %1; f++) { var e = document.createElement('iframe');"
                                                       " e.src = 'http://holder' + f + '.assets.test/bench/holder.html';"
                                                       " document.body.appendChild(e); } 0")
                                            .arg(frames));
    if (frames) gui_test::waitUntil([&] { return server.count([](const auto& r) { return r.path.startsWith(QLatin1String("/drip.gif")); }) >= 4; }, 20000);
    gui_test::waitUntil([] { return false; }, 1000);  // the frames' requests queue
    const QList<double> ms = timeOrdinary(other.get(), kOrdinary);
    std::printf("| trickling answers, 4 per frame | %d | %d | %.1f | %.1f | %s |\n", frames, kOrdinary, median(ms), slowest(ms),
                ms.size() == kOrdinary ? "yes" : "no");
  }
}

// The program's memory while one page queues 128 posts of 1 MiB behind its
// own four places, held by answers that do not come.
TEST_F(BridgeMemory, OnePageQueuesLargePosts) {
  RecordingHttpServer& server = testServer();
  RecordingHttpServer::Reply page;
  page.body = "<!doctype html><script>window.__done = 0; window.__failed = 0;"
              "function post(n, size) { var body = encodeURIComponent(btoa('x'.repeat(size))), i = 0;"
              "  (function next() { if (i >= n) return;"  // one at a time, so the page never hangs building them
              "    var x = new XMLHttpRequest(); x.open('GET', 'morvane-player://net/fetch?m=POST&t=application%2Fx-amf&u=' +"
              "    encodeURIComponent('http://gateway.assets.test/amf?' + i++) + '&b=' + body);"
              "    x.onload = function () { __done++; }; x.onerror = function () { __failed++; }; x.send(); setTimeout(next, 0); })(); }"
              "function hold() { for (var i = 0; i < 4; i++) { var x = new XMLHttpRequest();"
              "x.open('GET', 'morvane-player://net/fetch?m=GET&u=' + encodeURIComponent('http://held.assets.test/h.gif?' + i));"
              "x.send(); } }</script>";
  server.setRoute(QStringLiteral("/bench/posts.html"), page);
  RecordingHttpServer::Reply policy;
  policy.contentType = "text/x-cross-domain-policy";
  policy.body = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";
  server.setRoute(QStringLiteral("gateway.assets.test"), QStringLiteral("/crossdomain.xml"), policy);
  RecordingHttpServer::Reply amf;
  amf.contentType = "application/x-amf";
  amf.body = "ok";
  server.setRoute(QStringLiteral("gateway.assets.test"), QStringLiteral("/amf"), amf);
  RecordingHttpServer::Reply held;
  held.contentType = "image/gif";
  held.body = "GIF89a";
  held.held = true;
  server.setRoute(QStringLiteral("held.assets.test"), QStringLiteral("/h.gif"), held);
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bench/posts.html")));
  FlashNetworkBridge* bridge = gui_test::session().browserProfile().flashPlayer()->bridge();
  const qint64 logStart = bridge->logCount();
  gui_test::evaluateInPage(m_browser, QStringLiteral("hold(), 0"));
  gui_test::waitUntil([&] { return server.heldAnswers() >= 4; }, 20000);
  const double before = residentMiB();
  double peak = before;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMiB()); });
  sampler.start(20);
  constexpr int kPosts = 128;
  gui_test::evaluateInPage(m_browser, QStringLiteral("post(%1, %2), 0").arg(kPosts).arg(1024 * 1024 - 64));
  gui_test::waitUntil([&] { return gui_test::evaluateInPage(m_browser, QStringLiteral("__failed")).toInt() >= kPosts - 16; }, 120000);
  const int refusedAtOnce = gui_test::evaluateInPage(m_browser, QStringLiteral("__failed")).toInt();
  server.releaseHeld(server.heldAnswers());
  gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(m_browser, QStringLiteral("__done + __failed")).toInt() >= kPosts;
  }, 120000);
  sampler.stop();
  const QStringList verdicts = bridge->logSince(logStart);
  std::printf("\n| one page queues %d posts of 1 MiB | RSS before MiB | peak MiB | refused at once | posted | refused for the budget |\n",
              kPosts);
  std::printf("|---|---|---|---|---|---|\n");
  std::printf("| behind its 4 held places | %.0f | %.0f | %d | %d | %lld |\n", before, peak, refusedAtOnce,
              gui_test::evaluateInPage(m_browser, QStringLiteral("__done")).toInt(),
              static_cast<long long>(verdicts.filter(QStringLiteral("refused:memory budget")).size()));
}

}  // namespace

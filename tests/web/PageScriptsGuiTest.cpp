// The page scripts' own rules, in plain pages with no Flash player: which
// console lines name a socket a movie was not given, that each new server
// pair is asked of the program once and restarts the movies at most once,
// and which of the player's requests go through the program's bridge.
//
// The player is a stand-in served from a player folder of this test's own,
// so the program injects and serves its scripts exactly as it does for the
// real one; the scripts' questions go to the program's scheme (the relay
// and the bridge judge them) and are recorded on their way by the page's
// request interceptor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <algorithm>

#include "app/ProgramSession.h"
#include "support/BrowserWindowTest.h"
#include "support/ExtraHostRules.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashPlayer.h"
#include "web/flash/FlashSocketRelay.h"

namespace {

// The player's loader as far as the movie script uses it. Each player records
// the options of every load; its movie connects a socket as the player does:
// through a proxy listed at its load, else the pair is only named in the log,
// in the player's words. A movie that starts again connects again, as a game
// does at its start.
const char kStandInLoader[] = R"JS(
(function () {
  var movies = [];
  window.RufflePlayer.stand = {
    state: function () {
      return JSON.stringify(movies.map(function (m) {
        var last = m.loads[m.loads.length - 1] || {};
        return {name: m.element.getAttribute('name'), loads: m.loads.length, connected: m.connected,
                proxies: (last.socketProxy || []).map(function (p) { return p.host + ':' + p.port + ' ' + p.proxyUrl; })};
      }));
    }
  };
  window.RufflePlayer.newest = function () {
    return {createPlayer: function () {
      var el = document.createElement('ruffle-player');
      var m = {element: el, loads: [], want: null, connected: []};
      movies.push(m);
      var connect = function () {
        if (!m.want) return;
        var last = m.loads[m.loads.length - 1] || {};
        var listed = (last.socketProxy || []).filter(function (p) { return p.host === m.want.host && p.port === m.want.port; });
        if (listed.length) { m.connected.push(listed[0].proxyUrl); return; }
        console.log('%cWARN%c ruffle_web::navigator%c: Missing WebSocket proxy for host ' + m.want.host + ', port ' + m.want.port,
                    'color: orange', 'color: gray', '');
      };
      el.ruffle = function () {
        return {load: function (options) { m.loads.push(options); connect(); return Promise.resolve(); }};
      };
      el.standConnect = function (host, port) { m.want = {host: host, port: port}; connect(); };
      return el;
    }};
  };
  var core = document.createElement('script');
  core.src = document.currentScript.src.replace(/ruffle\.js$/, 'core.ruffle.stand.js');
  document.head.appendChild(core);
})();
)JS";

// The player's core: its requests come from a file of this name.
const char kStandInCore[] = R"JS(
window.RufflePlayer.standFetch = function (input, init) { return fetch(input, init); };
)JS";

// Two movies, and what the cases call in the page.
const char kPage[] = R"HTML(<!doctype html><html><head><meta charset="utf-8"><script>
window.__results = {};
function settle(key, promise) {
  promise.then(function (r) { return r.text().then(function (t) { __results[key] = 'ok ' + r.status + ' ' + t; }); })
         .catch(function (e) { __results[key] = 'error ' + e; });
}
function movieConnects(name, host, port) { document.querySelector('ruffle-player[name="' + name + '"]').standConnect(host, port); }
function bytes(n) { var b = new Uint8Array(n); for (var i = 0; i < n; i++) b[i] = (i * 7 + (i >> 8)) & 255; return b; }
</script></head><body>
<embed id="mvA" src="/scripts/a.swf" type="application/x-shockwave-flash" width="100" height="100">
<embed name="mvB" src="/scripts/b.swf" type="application/x-shockwave-flash" width="100" height="100">
</body></html>)HTML";

QByteArray patternBytes(int n) {
  QByteArray b(n, 0);
  for (int i = 0; i < n; ++i) b[i] = char((i * 7 + (i >> 8)) & 255);
  return b;
}

// Answers every connection with a socket policy that lets the game pages reach any port.
class PolicyServer : public QObject {
 public:
  PolicyServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection()) {
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [s] {
          s->readAll();
          s->write("<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\" to-ports=\"*\"/></cross-domain-policy>");
          s->write(QByteArray(1, '\0'));
          s->disconnectFromHost();
        });
      }
    });
  }
  quint16 port() const { return m_server.serverPort(); }

 private:
  QTcpServer m_server;
};

struct Fixture {
  QTemporaryDir playerFolder;
  PolicyServer policy;
  quint16 closedPort = 0;
};
Fixture* g_fixture = nullptr;

}  // namespace

// The last hook before the program scans its player folder: the stand-in's
// folder takes the real player's place, and the socket servers get their names.
QByteArray gui_test::extraHostRules() {
  g_fixture = new Fixture;
  const auto write = [](const QString& path, const char* text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(qstrlen(text));
  };
  const QDir folder(g_fixture->playerFolder.path());
  if (!write(folder.filePath(QStringLiteral("ruffle.js")), kStandInLoader) ||
      !write(folder.filePath(QStringLiteral("core.ruffle.stand.js")), kStandInCore))
    qFatal("cannot write the stand-in player");
  qputenv("MORVANE_RUFFLE_DIR", QFile::encodeName(folder.path()));
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  g_fixture->closedPort = probe.serverPort();
  probe.close();
  const QByteArray closed = " 127.0.0.1:" + QByteArray::number(g_fixture->closedPort);
  return "MAP allow.sock.test:843 127.0.0.1:" + QByteArray::number(g_fixture->policy.port()) +
         // Every other socket server has no policy and no server: refused at once.
         ", MAP *.sock.test" + closed +
         // https to the page's own host fails at once instead of meeting the plain test server.
         ", MAP page.qzone.qq.com:443" + closed;
}

namespace {

// Every question the page's scripts ask of the program's network routes, in order.
class NetQuestions : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (url.scheme() == QLatin1String("morvane-player") && url.host() == QLatin1String("net")) asked << url;
  }
  QList<QUrl> asked;
};

struct Movie {
  int loads = 0;
  QStringList proxies;    // "host:port proxyUrl" of its last load
  QStringList connected;  // the proxy of each socket that connected
};

class PageScriptsTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    m_browser->page()->setUrlRequestInterceptor(&m_questions);
    RecordingHttpServer::Reply page;
    page.body = kPage;
    testServer().setRoute(QStringLiteral("/scripts/page.html"), page);
    RecordingHttpServer::Reply data;
    data.contentType = "text/plain";
    data.body = "movie data";
    testServer().setRoute(QStringLiteral("/scripts/data.txt"), data);
    RecordingHttpServer::Reply posted;
    posted.contentType = "text/plain";
    posted.body = "posted";
    testServer().setRoute(QStringLiteral("/scripts/post"), posted);
    RecordingHttpServer::Reply policy;
    policy.contentType = "text/x-cross-domain-policy";
    policy.body = "<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\"/></cross-domain-policy>";
    testServer().setRoute(QStringLiteral("/crossdomain.xml"), policy);
  }
  void TearDown() override {
    m_browser->page()->setUrlRequestInterceptor(nullptr);
    BrowserWindowTest::TearDown();
  }

  static FlashPlayer& player() { return *gui_test::session().browserProfile().flashPlayer(); }
  static FlashSocketRelay* relay() { return player().socketRelay(); }
  QVariant js(const QString& script) { return gui_test::evaluateInPage(m_browser, script); }

  // The two movies' page at `host`, both movies loaded once; `fresh`: its
  // origin's movies were never allowed a socket before.
  bool openMovies(const QString& host, bool fresh = true) {
    m_origin = QStringLiteral("http://") + host;
    if (fresh && relay()) relay()->verdicts().forget(m_origin);
    m_questions.asked.clear();
    if (!navigate(m_origin + QStringLiteral("/scripts/page.html"))) return false;
    return gui_test::waitUntil([&] {
      const QMap<QString, Movie> all = movies();
      return all.size() == 2 && all.value(QStringLiteral("mvA")).loads == 1 && all.value(QStringLiteral("mvB")).loads == 1 &&
             js(QStringLiteral("typeof RufflePlayer.standFetch")).toString() == QLatin1String("function");
    }, 30000);
  }

  QMap<QString, Movie> movies() {
    QMap<QString, Movie> out;
    const QJsonArray list = QJsonDocument::fromJson(js(QStringLiteral("RufflePlayer.stand ? RufflePlayer.stand.state() : '[]'"))
                                                        .toString()
                                                        .toUtf8())
                                .array();
    for (const QJsonValue& v : list) {
      const QJsonObject o = v.toObject();
      Movie m;
      m.loads = o.value(QStringLiteral("loads")).toInt();
      for (const QJsonValue& p : o.value(QStringLiteral("proxies")).toArray()) m.proxies << p.toString();
      for (const QJsonValue& c : o.value(QStringLiteral("connected")).toArray()) m.connected << c.toString();
      out.insert(o.value(QStringLiteral("name")).toString(), m);
    }
    return out;
  }
  Movie movie(const char* name) { return movies().value(QString::fromLatin1(name)); }
  void connectMovie(const char* name, const QString& host, int port) {
    js(QStringLiteral("movieConnects('%1', '%2', %3), 0").arg(QString::fromLatin1(name), host).arg(port));
  }
  QString proxyUrl(const QString& host, int port) const { return relay()->proxyUrl(m_origin, host, port); }

  // The pairs asked of the program ("net/may-connect"), "host:port" each, in order.
  QStringList socketQuestions() const {
    QStringList out;
    for (const QUrl& u : m_questions.asked) {
      if (u.path() != QLatin1String("/may-connect")) continue;
      const QUrlQuery q(u);
      out << q.queryItemValue(QStringLiteral("h"), QUrl::FullyDecoded) + QLatin1Char(':') +
                 q.queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded);
    }
    return out;
  }
  int questionsAt(const QString& path) const {
    return int(std::count_if(m_questions.asked.cbegin(), m_questions.asked.cend(), [&](const QUrl& u) { return u.path() == path; }));
  }
  static QStringList relayLogFrom(qint64 from) { return relay() ? relay()->logSince(from) : QStringList(); }

  NetQuestions m_questions;
  QString m_origin;
};

// The player names a socket it has no proxy for only in its log. The movie
// script reads the line from the console calls the player makes; look-alike
// lines, and lines a page writes to mislead it, ask nothing.
TEST_F(PageScriptsTest, TheMissingProxyLineIsReadAndNothingElse) {
  ASSERT_TRUE(openMovies(QStringLiteral("lines.qzone.qq.com")));
  // The program's own scripts were served, and nothing of a real player.
  const QStringList served = player().served();
  EXPECT_TRUE(served.contains(QStringLiteral("ruffle.js")) && served.contains(QStringLiteral("movies.js")) &&
              served.contains(QStringLiteral("core.ruffle.stand.js")))
      << served.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(questionsAt(QStringLiteral("/relay")), 1);

  const struct {
    const char* call;
    const char* asks;  // the pair asked, "host:port"; null: nothing
  } rows[] = {
      // As the player logs it: its level and module in the first argument, styles after.
      {"console.log('%cWARN%c ruffle_web::navigator%c: Missing WebSocket proxy for host log.sock.test, port 5001', "
       "'color: orange', 'color: gray', '')",
       "log.sock.test:5001"},
      {"console.warn('Missing WebSocket proxy for host warn.sock.test, port 5002')", "warn.sock.test:5002"},
      {"console.error('Missing WebSocket proxy for host error.sock.test, port 5003')", "error.sock.test:5003"},
      {"console.log('ruffle:', 'Missing WebSocket proxy for host second.sock.test, port 5004')", "second.sock.test:5004"},
      // A host that reads as more of the question goes as one value.
      {"console.warn('Missing WebSocket proxy for host evil&p=1#.sock.test, port 5005')", "evil&p=1#.sock.test:5005"},
      // Look-alikes: nothing asked.
      {"console.warn('Missing WebSocket proxy for host nocomma.sock.test port 5006')", nullptr},
      {"console.warn('Missing websocket proxy for host case.sock.test, port 5007')", nullptr},
      {"console.warn('Missing WebSocket proxy for host noport.sock.test, port ')", nullptr},
      {"console.warn('Missing WebSocket proxy for host two words.sock.test, port 5008')", nullptr},
      {"console.warn('Missing WebSocket proxy for host , port 5009')", nullptr},
      // Not the player's: it logs strings only.
      {"console.warn({toString: function () { return 'Missing WebSocket proxy for host object.sock.test, port 5010'; }})", nullptr},
      {"console.warn(new String('Missing WebSocket proxy for host boxed.sock.test, port 5011'))", nullptr},
      {"console.warn(['Missing WebSocket proxy for host array.sock.test, port 5012'])", nullptr},
  };
  QStringList expected;
  for (const auto& row : rows) {
    js(QString::fromLatin1(row.call) + QStringLiteral(", 0"));
    if (row.asks) expected << QString::fromLatin1(row.asks);
  }
  // A last line that is read: once its question is seen, every line before it was read.
  js(QStringLiteral("console.warn('Missing WebSocket proxy for host last.sock.test, port 5099'), 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return socketQuestions().contains(QStringLiteral("last.sock.test:5099")); }, 20000))
      << socketQuestions().join(QLatin1Char(' ')).toStdString();
  QStringList asked = socketQuestions();
  asked.removeAll(QStringLiteral("last.sock.test:5099"));
  asked.sort();
  expected.sort();
  EXPECT_EQ(asked, expected);
  // Each question is the host and the port, and nothing more.
  for (const QUrl& u : m_questions.asked) {
    if (u.path() == QLatin1String("/may-connect")) {
      EXPECT_EQ(QUrlQuery(u).queryItems().size(), 2) << u.toString().toStdString();
    }
  }
}

// One question and one restart per new pair: a pair named twice, or by both
// movies, is asked once and starts each movie once more, with the proxy the
// relay made for the page; a pair named again once it is listed asks nothing.
TEST_F(PageScriptsTest, ANewPairIsAskedOnceAndRestartsEachMovieOnce) {
  ASSERT_TRUE(openMovies(QStringLiteral("game.qzone.qq.com")));
  ASSERT_NE(relay(), nullptr);
  const qint64 logFrom = relay()->logCount();
  EXPECT_EQ(movie("mvA").proxies, QStringList());
  const QString allow = QStringLiteral("allow.sock.test");
  const QString u5000 = proxyUrl(allow, 5000), u5001 = proxyUrl(allow, 5001);

  // Movie A names the pair twice before the program can answer, movie B once.
  js(QStringLiteral("movieConnects('mvA', 'allow.sock.test', 5000); movieConnects('mvA', 'allow.sock.test', 5000);"
                    "movieConnects('mvB', 'allow.sock.test', 5000); 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return movie("mvA").connected == QStringList{u5000} && movie("mvB").connected == QStringList{u5000};
  }, 30000)) << socketQuestions().join(QLatin1Char(' ')).toStdString() << "\n"
              << js(QStringLiteral("RufflePlayer.stand.state()")).toString().toStdString() << "\n" << u5000.toStdString();
  EXPECT_EQ(movie("mvA").loads, 2);
  EXPECT_EQ(movie("mvB").loads, 2);
  EXPECT_EQ(movie("mvA").proxies, QStringList{QStringLiteral("allow.sock.test:5000 ") + u5000});

  // Named again now that it is listed (a player that started before the restart would).
  js(QStringLiteral("console.warn('Missing WebSocket proxy for host allow.sock.test, port 5000'), 0"));
  // Then a second new pair; once its restart is seen, whatever came before it was asked.
  connectMovie("mvB", allow, 5001);
  ASSERT_TRUE(gui_test::waitUntil([&] { return movie("mvB").connected.contains(u5001); }, 30000))
      << socketQuestions().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(socketQuestions(), (QStringList{QStringLiteral("allow.sock.test:5000"), QStringLiteral("allow.sock.test:5001")}));
  EXPECT_EQ(movie("mvA").loads, 3);
  EXPECT_EQ(movie("mvB").loads, 3);
  EXPECT_EQ(movie("mvA").connected, (QStringList{u5000, u5000}));
  EXPECT_EQ(movie("mvB").connected, (QStringList{u5000, u5001}));
  // The program judged each pair once.
  EXPECT_EQ(relayLogFrom(logFrom),
            (QStringList{QStringLiteral("allowed allow.sock.test:5000"), QStringLiteral("allowed allow.sock.test:5001")}));
}

// A pair the program refuses is asked once and restarts nothing, however
// often the movies name it; the movie keeps its failed socket.
TEST_F(PageScriptsTest, ARefusedPairIsAskedOnceAndRestartsNothing) {
  ASSERT_TRUE(openMovies(QStringLiteral("refused.qzone.qq.com")));
  ASSERT_NE(relay(), nullptr);
  const qint64 logFrom = relay()->logCount();
  const QString refused = QStringLiteral("refuse.sock.test");
  connectMovie("mvA", refused, 5000);
  ASSERT_TRUE(gui_test::waitUntil([&] {
    const QStringList log = relayLogFrom(logFrom);
    return std::any_of(log.begin(), log.end(), [](const QString& l) { return l.endsWith(QLatin1String(" refuse.sock.test:5000")); });
  }, 20000));
  EXPECT_TRUE(relayLogFrom(logFrom).value(0).startsWith(QLatin1String("refused:"))) << relayLogFrom(logFrom).join(QLatin1Char('\n')).toStdString();

  // Named again by both movies.
  js(QStringLiteral("console.warn('Missing WebSocket proxy for host refuse.sock.test, port 5000'), 0"));
  connectMovie("mvB", refused, 5000);
  // A new pair that is allowed: its restart comes after anything the refused pair could have caused.
  const QString u5002 = proxyUrl(QStringLiteral("allow.sock.test"), 5002);
  connectMovie("mvB", QStringLiteral("allow.sock.test"), 5002);
  ASSERT_TRUE(gui_test::waitUntil([&] { return movie("mvB").connected.contains(u5002); }, 30000))
      << socketQuestions().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(socketQuestions(), (QStringList{QStringLiteral("refuse.sock.test:5000"), QStringLiteral("allow.sock.test:5002")}));
  EXPECT_EQ(movie("mvA").loads, 2);
  EXPECT_EQ(movie("mvB").loads, 2);
  EXPECT_EQ(movie("mvA").connected, QStringList());
  EXPECT_EQ(movie("mvA").proxies, QStringList{QStringLiteral("allow.sock.test:5002 ") + u5002});
}

// Pairs the origin's movies were allowed before are listed from the movies'
// first start: named in the log (by a player that started before), they ask nothing.
TEST_F(PageScriptsTest, APairAllowedBeforeIsListedAndNotAskedAgain) {
  ASSERT_TRUE(openMovies(QStringLiteral("again.qzone.qq.com")));
  const QString allow = QStringLiteral("allow.sock.test");
  connectMovie("mvA", allow, 5003);
  ASSERT_TRUE(gui_test::waitUntil([&] { return movie("mvA").connected == QStringList{proxyUrl(allow, 5003)}; }, 30000));

  ASSERT_TRUE(openMovies(QStringLiteral("again.qzone.qq.com"), false));
  EXPECT_EQ(movie("mvA").proxies, QStringList{QStringLiteral("allow.sock.test:5003 ") + proxyUrl(allow, 5003)});
  connectMovie("mvA", allow, 5003);
  EXPECT_EQ(movie("mvA").connected, QStringList{proxyUrl(allow, 5003)});
  js(QStringLiteral("console.warn('Missing WebSocket proxy for host allow.sock.test, port 5003'), 0"));
  connectMovie("mvB", allow, 5004);
  ASSERT_TRUE(gui_test::waitUntil([&] { return movie("mvB").connected.contains(proxyUrl(allow, 5004)); }, 30000));
  EXPECT_EQ(socketQuestions(), QStringList{QStringLiteral("allow.sock.test:5004")});
  EXPECT_EQ(movie("mvA").loads, 2);
  EXPECT_EQ(movie("mvB").loads, 2);
}

// Which requests go through the program's bridge: the player's requests to
// another origin (host, port or scheme) over http(s), whatever form the
// request takes; the player's requests to its page's own origin, to other
// schemes, and every request of the page's own code are the browser's.
TEST_F(PageScriptsTest, ThePlayersRequestsToOtherOriginsGoThroughTheBridge) {
  ASSERT_TRUE(openMovies(QStringLiteral("page.qzone.qq.com")));
  FlashNetworkBridge& bridge = *player().bridge();
  const QByteArray body = patternBytes(70000);  // beyond one piece of the script's encoding
  const struct {
    const char* call;     // the player's (standFetch) or the page's (fetch)
    const char* bridged;  // the address the bridge is asked for; null: not asked
    const char* result;   // what the caller gets, or the start of it
    const char* reached;  // host and path the test server saw; null: nothing reached it
    bool posts = false;   // sends `body` as application/x-amf
  } rows[] = {
      {"RufflePlayer.standFetch('/scripts/data.txt?r=1')", nullptr, "ok 200 movie data", "page.qzone.qq.com /scripts/data.txt?r=1"},
      {"RufflePlayer.standFetch('http://page.qzone.qq.com/scripts/data.txt?r=2')", nullptr, "ok 200 movie data",
       "page.qzone.qq.com /scripts/data.txt?r=2"},
      {"RufflePlayer.standFetch('HTTP://Page.QZone.qq.com:80/scripts/data.txt?r=3')", nullptr, "ok 200 movie data",
       "page.qzone.qq.com /scripts/data.txt?r=3"},
      {"RufflePlayer.standFetch('data:text/plain,inline')", nullptr, "ok 200 inline", nullptr},
      {"RufflePlayer.standFetch('http://other.qq.com/scripts/data.txt?r=4')", "http://other.qq.com/scripts/data.txt?r=4",
       "ok 200 movie data", "other.qq.com /scripts/data.txt?r=4"},
      {"RufflePlayer.standFetch('//other.qq.com/scripts/data.txt?r=5')", "http://other.qq.com/scripts/data.txt?r=5",
       "ok 200 movie data", "other.qq.com /scripts/data.txt?r=5"},
      {"RufflePlayer.standFetch(new URL('http://other.qq.com/scripts/data.txt?r=6'))",
       "http://other.qq.com/scripts/data.txt?r=6", "ok 200 movie data", "other.qq.com /scripts/data.txt?r=6"},
      {"RufflePlayer.standFetch(new Request('http://other.qq.com/scripts/data.txt?r=7'))",
       "http://other.qq.com/scripts/data.txt?r=7", "ok 200 movie data", "other.qq.com /scripts/data.txt?r=7"},
      {"RufflePlayer.standFetch('http://page.qzone.qq.com:8080/scripts/data.txt?r=8')",
       "http://page.qzone.qq.com:8080/scripts/data.txt?r=8", "ok 200 movie data", "page.qzone.qq.com /scripts/data.txt?r=8"},
      {"RufflePlayer.standFetch('https://page.qzone.qq.com/scripts/data.txt?r=9')",
       "https://page.qzone.qq.com/scripts/data.txt?r=9", "error", nullptr},
      // A host that begins with the page's is another host.
      {"RufflePlayer.standFetch('http://page.qzone.qq.com.other.qq.com/scripts/data.txt?r=10')",
       "http://page.qzone.qq.com.other.qq.com/scripts/data.txt?r=10", "ok 200 movie data",
       "page.qzone.qq.com.other.qq.com /scripts/data.txt?r=10"},
      // The page's own host before an @ names no host: nothing is sent anywhere.
      {"RufflePlayer.standFetch('http://page.qzone.qq.com@other.qq.com/scripts/data.txt?r=11')", nullptr, "error", nullptr},
      // A post, its body and type as the movie sent them.
      {"RufflePlayer.standFetch('http://other.qq.com/scripts/post?r=12', {method: 'POST', body: bytes(70000),"
       " headers: {'Content-Type': 'application/x-amf'}})",
       "http://other.qq.com/scripts/post?r=12", "ok 200 posted", "other.qq.com /scripts/post?r=12", true},
      // The page's own code keeps the browser's rules (here: no CORS answer, so an error).
      {"fetch('http://other.qq.com/scripts/data.txt?r=13')", nullptr, "error", "other.qq.com /scripts/data.txt?r=13"},
  };
  int key = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    const QString k = QStringLiteral("k%1").arg(++key);
    const qsizetype questionsFrom = m_questions.asked.size(), logFrom = bridge.logCount();
    testServer().clearRequests();
    js(QStringLiteral("settle('%1', %2), 0").arg(k, QString::fromLatin1(row.call)));
    // Once the caller has its answer, the request went wherever it went.
    QString result;
    ASSERT_TRUE(gui_test::waitUntil([&] {
      result = js(QStringLiteral("__results['%1'] || ''").arg(k)).toString();
      return !result.isEmpty();
    }, 30000));
    EXPECT_TRUE(result.startsWith(QString::fromLatin1(row.result))) << result.toStdString();

    QStringList bridged;
    for (const QUrl& u : m_questions.asked.mid(questionsFrom))
      bridged << (u.path() == QLatin1String("/fetch") ? QUrlQuery(u).queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded)
                                                       : u.toString());
    const QStringList bridgeLog = bridge.logSince(logFrom);
    if (row.bridged) {
      const QString target = QString::fromLatin1(row.bridged);
      EXPECT_EQ(bridged, QStringList{target});
      EXPECT_TRUE(std::any_of(bridgeLog.begin(), bridgeLog.end(), [&](const QString& l) { return l.endsWith(QLatin1Char(' ') + target); }))
          << bridgeLog.join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_EQ(bridged, QStringList());
      EXPECT_EQ(bridgeLog, QStringList());
    }

    QStringList reached;
    for (const RecordingHttpServer::Request& r : testServer().requests())
      if (r.path != QLatin1String("/crossdomain.xml")) reached << r.host + QLatin1Char(' ') + r.path;
    EXPECT_EQ(reached, row.reached ? QStringList{QString::fromLatin1(row.reached)} : QStringList());
    if (row.posts) {
      for (const RecordingHttpServer::Request& r : testServer().requests()) {
        if (r.path != QLatin1String("/scripts/post?r=12")) continue;
        EXPECT_EQ(r.method, QStringLiteral("POST"));
        EXPECT_EQ(QString::fromLatin1(r.contentType), QStringLiteral("application/x-amf"));
        EXPECT_TRUE(r.body == body) << r.body.size() << " bytes";
      }
    }
  }
}

}  // namespace

// The movie script follows the page's changes to find movies it adds later;
// a page that keeps adding other nodes (a ticker, a chat line) must not send
// the whole document to be searched at each change.
TEST_F(PageScriptsTest, OnlyAddedMovieMarkupSendsTheDocumentToBeSearched) {
  ASSERT_TRUE(openMovies(QStringLiteral("rc.qzone.qq.com")));
  js(QStringLiteral("window.__searches = 0; var original = Document.prototype.querySelectorAll;"
                    "Document.prototype.querySelectorAll = function () { ++window.__searches; return original.apply(this, arguments); }; 0"));
  // Separate changes, as a page makes them over time: each its own task.
  for (int i = 0; i < 20; ++i)
    js(QStringLiteral("var d = document.createElement('div'); d.innerHTML = '<span>line %1</span>';"
                      "document.body.appendChild(d); 0").arg(i));
  js(QStringLiteral("document.body.firstElementChild.setAttribute('data-tick', '1'); 0"));
  // The later event: a movie the page adds afterwards is found, by one search.
  js(QStringLiteral("var e = document.createElement('div');"
                    "e.innerHTML = '<embed name=\"mvC\" src=\"/scripts/c.swf\" type=\"application/x-shockwave-flash\">';"
                    "document.body.appendChild(e); 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return movie("mvC").loads == 1; }, 30000));
  EXPECT_EQ(js(QStringLiteral("window.__searches")).toInt(), 1);
  EXPECT_EQ(movies().size(), 3);
}

// A movie's sockets as Flash had them: Socket and XMLSocket connect where
// the host's socket policy allows the page, through the program's relay,
// and the bytes go both ways unchanged. The movie is compiled from
// movies/SocketMovie.hx; the policy and echo servers listen on loopback
// behind names and ports that the browser's rules map.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/ProgramSession.h"
#include "support/BrowserWindowTest.h"
#include "support/ExtraHostRules.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/flash/FlashSocketRelay.h"
#include "web/flash/FlashPlayer.h"

namespace {

const QByteArray kPolicyRequest("<policy-file-request/>\0", 23);

// A server behind a name and port: answers a policy request with its
// policy (or closes without one), echoes anything else or closes on it,
// and counts what came and which connections ended.
class SocketServer : public QObject {
 public:
  struct Options {
    QByteArray policy;  // empty: a policy request is closed unanswered
    bool closeOnData = false;
  };
  explicit SocketServer(Options options) : m_options(std::move(options)) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection()) take(s);
    });
  }
  quint16 port() const { return m_server.serverPort(); }

  QByteArray received;    // every byte that was not a policy request
  int connections = 0;    // every connection, policy requests included
  int policyRequests = 0;
  int otherClosed = 0;    // connections that were no policy request and ended

 private:
  void take(QTcpSocket* socket) {
    ++connections;
    auto head = std::make_shared<QByteArray>();
    auto policy = std::make_shared<bool>(false), data = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::disconnected, this, [this, policy] {
      if (!*policy) ++otherClosed;
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head, policy, data] {
      QByteArray bytes = socket->readAll();
      if (*policy) return;
      if (!*data) {
        *head += bytes;
        if (head->startsWith(kPolicyRequest)) {
          *policy = true;
          ++policyRequests;
          if (!m_options.policy.isEmpty()) socket->write(m_options.policy + '\0');
          socket->disconnectFromHost();
          return;
        }
        if (kPolicyRequest.startsWith(*head)) return;  // may still become one
        *data = true;
        bytes = *head;
      }
      received += bytes;
      if (m_options.closeOnData) {
        socket->disconnectFromHost();
        return;
      }
      socket->write(bytes);
    });
  }
  Options m_options;
  QTcpServer m_server;
};

struct Servers {
  SocketServer allowPolicy{{"<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\" to-ports=\"5000,6000-6001\"/>"
                            "</cross-domain-policy>"}};
  SocketServer echo{{}};
  SocketServer closer{{{}, true}};
  SocketServer targetPolicyEcho{{"<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"5000\"/></cross-domain-policy>"}};
  SocketServer plainEcho{{}};
  SocketServer otherPolicy{{"<cross-domain-policy><allow-access-from domain=\"other.example\" to-ports=\"*\"/></cross-domain-policy>"}};
  SocketServer untouched{{}};
  SocketServer masterNone{{"<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
                           "<allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>"}};
  quint16 closedPort = 0;  // nothing listens there
};
Servers* g_servers = nullptr;

}  // namespace

QByteArray gui_test::extraHostRules() {
  g_servers = new Servers;
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  g_servers->closedPort = probe.serverPort();
  probe.close();
  const auto to = [](quint16 port) { return QByteArray(" 127.0.0.1:") + QByteArray::number(port); };
  Servers& s = *g_servers;
  const QList<QByteArray> rules = {
      // The relay itself is reached where it listens, not on the test server.
      "EXCLUDE 127.0.0.1",
      "MAP allow.sock.test:843" + to(s.allowPolicy.port()),   "MAP allow.sock.test:5000" + to(s.echo.port()),
      "MAP allow.sock.test:6000" + to(s.echo.port()),         "MAP allow.sock.test:6001" + to(s.closer.port()),
      "MAP target.sock.test:843" + to(s.closedPort),          "MAP target.sock.test:5000" + to(s.targetPolicyEcho.port()),
      "MAP none.sock.test:843" + to(s.closedPort),            "MAP none.sock.test:5000" + to(s.plainEcho.port()),
      "MAP other.sock.test:843" + to(s.otherPolicy.port()),   "MAP other.sock.test:5000" + to(s.untouched.port()),
      "MAP ports.sock.test:843" + to(s.allowPolicy.port()),   "MAP ports.sock.test:7000" + to(s.untouched.port()),
      "MAP master.sock.test:843" + to(s.masterNone.port()),   "MAP master.sock.test:5000" + to(s.targetPolicyEcho.port()),
  };
  return rules.join(", ");
}

namespace {

QByteArray socketMovie() {
  QFile f(QStringLiteral(MORVANE_TEST_MOVIES "/socket.swf"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page re-issues its last socket call when its movie starts again, as a
// game connects at its start.
const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script>"
    "window.__ready = []; window.__events = []; window.__want = null;"
    "function movieReady(id) { __ready.push(id); var w = __want;"
    "  if (w) setTimeout(function () { document.getElementById('mv')[w.call](w.host, w.port); }, 0); }"
    "function socketEvent(kind, detail) { __events.push(__ready.length + ' ' + kind + ' ' + detail); }"
    "function want(call, host, port) { __want = {call: call, host: host, port: port}; __events = [];"
    "  document.getElementById('mv')[call](host, port); }"
    "</script></head><body style=\"margin:0\"><embed id=\"mv\" name=\"mv\" src=\"/flash/socket.swf\""
    " type=\"application/x-shockwave-flash\" width=\"200\" height=\"200\" allowScriptAccess=\"always\"></body></html>";

class FlashSocketTest : public BrowserWindowTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(gui_test::flashPlayerMissing(), QString());
    const QByteArray movie = socketMovie();
    ASSERT_FALSE(movie.isEmpty()) << "the test movie was not built";
    RecordingHttpServer::Reply swf;
    swf.body = movie;
    swf.contentType = "application/x-shockwave-flash";
    testServer().setRoute(QStringLiteral("/flash/socket.swf"), swf);
    RecordingHttpServer::Reply page;
    page.body = kPage;
    testServer().setRoute(QStringLiteral("/sockets/game.html"), page);
    testServer().setRoute(QStringLiteral("/sockets/elsewhere.html"), RecordingHttpServer::Reply{});
  }

  // The game page; `forgetting` the socket pairs its origin's movies used before.
  bool openGame(bool forgetting = false) {
    if (forgetting) {
      if (!navigate(QStringLiteral("http://user.qzone.qq.com/sockets/elsewhere.html"))) return false;
      if (FlashSocketRelay* relay = gui_test::session().browserProfile().flashPlayer()->socketRelay())
        relay->verdicts().forget(QStringLiteral("http://user.qzone.qq.com"));
    }
    return navigate(QStringLiteral("http://user.qzone.qq.com/sockets/game.html")) &&
           gui_test::waitUntil([&] { return starts() == 1; }, 45000);
  }
  QVariant js(const QString& expression) { return gui_test::evaluateInPage(m_browser, expression); }
  int starts() { return js(QStringLiteral("__ready.length")).toInt(); }
  QString relayLog() {
    const FlashSocketRelay* relay = gui_test::session().browserProfile().flashPlayer()->socketRelay();
    return relay ? relay->log().join(QLatin1Char('\n')) : QStringLiteral("(no relay)");
  }

  // Calls the movie's openSocket or openXml and waits for the outcome of
  // the movie's `restarts`-th start after now: "connect", "ioError" or
  // "securityError". Fails the case if the movie started more often.
  QString open(const char* call, const QString& host, int port, int restarts) {
    const int before = starts();
    js(QStringLiteral("want('%1', '%2', %3), 0").arg(QString::fromLatin1(call), host).arg(port));
    QString outcome;
    const QString prefix = QString::number(before + restarts) + QLatin1Char(' ');
    gui_test::waitUntil([&] {
      const QStringList events = js(QStringLiteral("__events")).toStringList();
      for (const QString& e : events) {
        if (!e.startsWith(prefix)) continue;
        const QString kind = e.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
        if (kind == QLatin1String("connect") || kind == QLatin1String("ioError") || kind == QLatin1String("securityError"))
          outcome = kind;
      }
      return !outcome.isEmpty();
    }, 45000);
    EXPECT_EQ(starts(), before + restarts) << host.toStdString() << ":" << port;
    return outcome;
  }
  bool eventSeen(const QString& kindAndDetail) {
    return gui_test::waitUntil([&] {
      for (const QString& e : js(QStringLiteral("__events")).toStringList())
        if (e.section(QLatin1Char(' '), 1) == kindAndDetail) return true;
      return false;
    }, 30000);
  }
  QString received() { return js(QStringLiteral("document.getElementById('mv').received()")).toString(); }
};

// What the policies decide, the bytes both ways, and the ends of a connection.
TEST_F(FlashSocketTest, SocketsFollowTheHostsSocketPolicy) {
  ASSERT_TRUE(openGame(true));
  Servers& s = *g_servers;
  const struct {
    const char* host;
    int port;
    bool connects;
    const char* refusal;  // the relay's reason
  } rows[] = {
      {"allow.sock.test", 5000, true, nullptr},
      {"target.sock.test", 5000, true, nullptr},  // the target port's own policy
      {"none.sock.test", 5000, false, "no policy"},
      {"other.sock.test", 5000, false, "no policy"},
      {"ports.sock.test", 7000, false, "no policy"},
      {"master.sock.test", 5000, false, "no policy"},
      {"127.0.0.1", 5000, false, "local network"},
      {"10.0.0.7", 5000, false, "local network"},
  };
  for (const auto& row : rows) {
    const QString host = QString::fromLatin1(row.host);
    // A pair the page never used costs the movie one more start where it is
    // allowed, no more; a refused one none, and the movie keeps its error.
    const QString outcome = open("openSocket", host, row.port, row.connects ? 1 : 0);
    if (row.connects) {
      EXPECT_EQ(outcome, QStringLiteral("connect")) << row.host;
    } else {
      EXPECT_TRUE(outcome == QLatin1String("ioError") || outcome == QLatin1String("securityError"))
          << row.host << " " << js(QStringLiteral("__events.join('|')")).toString().toStdString();
      const QString refusal = QStringLiteral("refused:%1 %2:%3").arg(QString::fromLatin1(row.refusal), host).arg(row.port);
      EXPECT_TRUE(gui_test::waitUntil([&] { return relayLog().contains(refusal); }, 20000)) << row.host << "\n"
                                                                                          << relayLog().toStdString();
    }
  }
  // Refused: nothing but the policy request reached the targets.
  EXPECT_GE(s.plainEcho.policyRequests, 1);
  EXPECT_EQ(s.plainEcho.connections, s.plainEcho.policyRequests);
  EXPECT_EQ(s.plainEcho.received, QByteArray());
  EXPECT_EQ(s.untouched.connections, 0);

  // Bytes both ways, zero bytes included, and 1 MB sent in pieces.
  ASSERT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 0), QStringLiteral("connect"));
  js(QStringLiteral("document.getElementById('mv').sendHex('00ff000041'), 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return received().startsWith(QStringLiteral("5 ")); }, 20000)) << received().toStdString();
  EXPECT_TRUE(received().endsWith(QStringLiteral(" 00FF000041"))) << received().toStdString();
  ASSERT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 0), QStringLiteral("connect"));
  const int total = 1024 * 1024;
  qint64 sum = 0;
  for (int i = 0; i < total; ++i) sum = (sum * 31 + i % 251) % 65521;
  js(QStringLiteral("document.getElementById('mv').sendPattern(%1, 65536), 0").arg(total));
  ASSERT_TRUE(gui_test::waitUntil([&] { return received().startsWith(QString::number(total) + QLatin1Char(' ')); }, 60000))
      << received().toStdString();
  EXPECT_EQ(received().section(QLatin1Char(' '), 1, 1), QString::number(sum));

  // Text messages of an XMLSocket, CJK included.
  ASSERT_EQ(open("openXml", QStringLiteral("allow.sock.test"), 6000, 1), QStringLiteral("connect"));
  js(QStringLiteral("document.getElementById('mv').sendXml('<m>你好，农场</m>'), 0"));
  EXPECT_TRUE(eventSeen(QStringLiteral("xml <m>你好，农场</m>")));

  // The server ends the connection: the movie hears of it.
  ASSERT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 6001, 1), QStringLiteral("connect"));
  js(QStringLiteral("document.getElementById('mv').sendHex('01'), 0"));
  EXPECT_TRUE(eventSeen(QStringLiteral("close ")));

  // The page goes: the server sees its connection end.
  ASSERT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 0), QStringLiteral("connect"));
  const int closedBefore = s.echo.otherClosed;
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/sockets/elsewhere.html")));
  EXPECT_TRUE(gui_test::waitUntil([&] { return s.echo.otherClosed > closedBefore; }, 20000));
}

// A page that replaces the engine's WebSocket (as a Flash-era socket library
// does) and its fetch and XMLHttpRequest before its movie starts: the movie's
// sockets still go through the relay, judged there.
TEST_F(FlashSocketTest, APageThatReplacesWebSocketKeepsItsMoviesSockets) {
  RecordingHttpServer::Reply replacing;
  replacing.body = QByteArray(kPage).replace(
      "<script>", "<script>window.__used = [];"
                  "window.WebSocket = function () { __used.push('ws'); throw new Error('the page said no'); };"
                  "window.fetch = function () { __used.push('fetch'); return Promise.reject(new TypeError('no')); };"
                  "window.XMLHttpRequest = function () { __used.push('xhr'); throw new Error('the page said no'); };");
  testServer().setRoute(QStringLiteral("/sockets/replacing.html"), replacing);
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/sockets/elsewhere.html")));
  if (FlashSocketRelay* relay = gui_test::session().browserProfile().flashPlayer()->socketRelay())
    relay->verdicts().forget(QStringLiteral("http://user.qzone.qq.com"));
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/sockets/replacing.html")));
  ASSERT_TRUE(gui_test::waitUntil([&] { return starts() == 1; }, 45000));
  EXPECT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 1), QStringLiteral("connect"));
  EXPECT_EQ(open("openSocket", QStringLiteral("none.sock.test"), 5000, 0), QStringLiteral("ioError"));
  EXPECT_EQ(js(QStringLiteral("__used.join()")).toString(), QString());
}

// A pair the movie starts with, whose host no longer allows it: the relay
// answers the handshake at once and then refuses by its close; the movie's
// socket ends (the player reports a socket as connected when it makes it,
// so the end comes as a close) and the relay says why.
TEST_F(FlashSocketTest, ASocketRefusedAfterTheHandshakeEndsForTheMovie) {
  ASSERT_TRUE(openGame(true));
  FlashSocketRelay* relay = gui_test::session().browserProfile().flashPlayer()->socketRelay();
  ASSERT_NE(relay, nullptr);
  relay->verdicts().remember(QStringLiteral("http://user.qzone.qq.com"), QStringLiteral("none.sock.test:5000"));
  ASSERT_TRUE(openGame());
  js(QStringLiteral("want('openSocket', 'none.sock.test', 5000), 0"));
  EXPECT_TRUE(gui_test::waitUntil([&] { return relayLog().contains(QStringLiteral("refused:no policy none.sock.test:5000")); }))
      << relayLog().toStdString();
  EXPECT_TRUE(eventSeen(QStringLiteral("close ")) || eventSeen(QStringLiteral("ioError ")))
      << js(QStringLiteral("__events.join('|')")).toString().toStdString();
  EXPECT_EQ(starts(), 1) << "no restart for a pair the movie started with";
}

// The pairs a page's movies used are remembered: its next start connects at once.
TEST_F(FlashSocketTest, ASecondStartConnectsWithoutARestart) {
  ASSERT_TRUE(openGame(true));
  ASSERT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 1), QStringLiteral("connect"));
  ASSERT_TRUE(openGame());
  EXPECT_EQ(open("openSocket", QStringLiteral("allow.sock.test"), 5000, 0), QStringLiteral("connect"));
}

}  // namespace

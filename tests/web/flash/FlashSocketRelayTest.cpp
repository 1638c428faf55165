// A movie's socket goes through the relay as a WebSocket: only where the
// target's socket policy allows the page, never into this machine or the
// local network for an outside page, byte-exact both ways.
#include <gtest/gtest.h>

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <QWebSocket>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "web/flash/FlashSocketRelay.h"

namespace {

constexpr int kWaitMs = 20000;  // generous: the machine is shared
constexpr int kVirtualPort = 7000;
const QString kPage = QStringLiteral("http://game.example.com");

// A host of the test: answers a socket policy request with `policy` (then
// closes) when it has one, and echoes every other byte.
class FakeHost {
 public:
  enum class Mode { Echo, CloseOnRequest, Silent };
  explicit FakeHost(QByteArray policy = {}, Mode mode = Mode::Echo) : m_policy(std::move(policy)), m_mode(mode) {
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        c->socket = s;
        Connection* conn = c.get();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, conn] { read(*conn); });
        m_connections.push_back(std::move(c));
      }
    });
  }
  quint16 port() const { return m_server.serverPort(); }
  void setPolicy(const QByteArray& policy) { m_policy = policy; }
  int connections() const { return static_cast<int>(m_connections.size()); }
  QByteArray received(int i) const { return m_connections.at(i)->received; }
  QTcpSocket* socket(int i) const { return m_connections.at(i)->socket; }
  // Whether every connection carried exactly one policy request and nothing else.
  bool onlyAskedForPolicy() const {
    for (const auto& c : m_connections)
      if (c->received != SocketPolicy::request()) return false;
    return true;
  }

 private:
  struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray received;
    bool decided = false;
  };
  void read(Connection& c) {
    QByteArray data = c.socket->readAll();
    c.received += data;
    if (!c.decided) {
      const QByteArray request = SocketPolicy::request();
      if (request.startsWith(c.received) && c.received.size() < request.size()) return;
      c.decided = true;
      if (c.received.startsWith(request) && (!m_policy.isEmpty() || m_mode == Mode::CloseOnRequest)) {
        if (!m_policy.isEmpty()) c.socket->write(m_policy + '\0');
        c.socket->disconnectFromHost();
        return;
      }
      data = c.received;
    }
    if (m_mode == Mode::Echo) c.socket->write(data);
  }

  QTcpServer m_server;
  QByteArray m_policy;
  Mode m_mode;
  std::vector<std::unique_ptr<Connection>> m_connections;
};

// A page's WebSocket, as the player opens it.
class Client {
 public:
  Client(const QString& url, const QString& origin) : m_ws(origin) {
    // The handshake is answered at once; the relay's word says the target stands.
    QObject::connect(&m_ws, &QWebSocket::connected, [this] { m_handshake = true; });
    QObject::connect(&m_ws, &QWebSocket::disconnected, [this] {
      m_closed = true;
      m_closeCode = m_ws.closeCode();
    });
    QObject::connect(&m_ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [this] { m_closed = true; });
    QObject::connect(&m_ws, &QWebSocket::binaryMessageReceived, [this](const QByteArray& m) { m_received += m; });
    QObject::connect(&m_ws, &QWebSocket::textMessageReceived, [this](const QString& text) {
      if (!m_opened && text == QLatin1String(FlashSocketRelay::kOpenMark))
        m_opened = true;
      else
        m_text = true;
    });
    m_ws.open(QUrl(url));
  }
  // Whether it opened; false when the relay refused it.
  bool opens() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_opened || m_closed; }, kWaitMs));
    return m_opened && !m_closed;
  }
  QByteArray echo(const QByteArray& data, qsizetype piece) {
    m_received.clear();
    for (qsizetype at = 0; at < data.size(); at += piece) m_ws.sendBinaryMessage(data.mid(at, piece));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.size() >= data.size() || m_closed; }, kWaitMs));
    EXPECT_FALSE(m_text);
    return m_received;
  }
  bool closes() { return QTest::qWaitFor([this] { return m_closed; }, kWaitMs); }
  bool closed() const { return m_closed; }
  bool wasOpen() const { return m_opened; }
  // Whether the relay answered the WebSocket handshake (the target may not stand yet).
  bool handshakeDone() const { return m_handshake; }
  int closeCode() const { return m_closeCode; }
  QWebSocket& socket() { return m_ws; }
  QByteArray received() const { return m_received; }

 private:
  QWebSocket m_ws;
  bool m_handshake = false, m_opened = false, m_closed = false, m_text = false;
  int m_closeCode = 0;
  QByteArray m_received;
};

QByteArray policyDoc(const char* entries) {
  return QByteArrayLiteral("<?xml version=\"1.0\"?>\n<cross-domain-policy>") + entries + "</cross-domain-policy>";
}

// The relay with sock.test's 843 and 7000 mapped onto the test's hosts.
std::unique_ptr<FlashSocketRelay> relayFor(const FakeHost& master, const FakeHost& target) {
  auto relay = std::make_unique<FlashSocketRelay>(HostResolverRules::parse(
      QStringLiteral("MAP sock.test:843 127.0.0.1:%1, MAP sock.test:%2 127.0.0.1:%3")
          .arg(master.port())
          .arg(kVirtualPort)
          .arg(target.port())));
  EXPECT_TRUE(relay->start());
  return relay;
}

QString lastVerdict(const FlashSocketRelay& relay) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !relay.log().isEmpty(); }, kWaitMs));
  return relay.log().value(relay.log().size() - 1);
}

TEST(FlashSocketRelay, OpensOnlyWhatThePoliciesAllow) {
  const char* const kAllowsPage = "<allow-access-from domain=\"*.example.com\" to-ports=\"7000\"/>";
  const char* const kOtherPage = "<allow-access-from domain=\"other.example.org\" to-ports=\"*\"/>";
  const QByteArray kClosesQuietly = "close";  // 843 closes without an answer
  const QByteArray kSilent = "silent";        // 843 accepts and never answers
  const struct {
    const char* name;
    QByteArray master;      // the answer on 843
    QByteArray portPolicy;  // the target port's answer to a policy request; empty: it echoes the request
    QString origin;
    bool opens;
    bool targetAsked;  // the target saw the policy request (and nothing else when refused)
  } cases[] = {
      {"843 allows", policyDoc(kAllowsPage), {}, kPage, true, false},
      {"843 allows an https page", policyDoc(kAllowsPage), {}, QStringLiteral("https://www.example.com"), true, false},
      {"only the target port's policy", kClosesQuietly, policyDoc(kAllowsPage), kPage, true, true},
      {"no policy anywhere", kClosesQuietly, {}, kPage, false, true},
      {"843 names another domain", policyDoc(kOtherPage), policyDoc(kAllowsPage), kPage, false, false},
      {"843's ports miss the target",
       policyDoc("<allow-access-from domain=\"*\" to-ports=\"80,7001-8000\"/>"), {}, kPage, false, false},
      {"843 says none", policyDoc("<site-control permitted-cross-domain-policies=\"none\"/>"),
       policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"), kPage, false, false},
      {"843 says all: the target port decides",
       policyDoc("<site-control permitted-cross-domain-policies=\"all\"/>"), policyDoc(kAllowsPage), kPage, true, true},
      {"843 says master-only", policyDoc("<site-control permitted-cross-domain-policies=\"master-only\"/>"),
       policyDoc(kAllowsPage), kPage, false, false},
      {"843 answers what is no policy", "HTTP/1.0 400 Bad Request\r\n\r\n", policyDoc(kAllowsPage), kPage, true, true},
      {"843 never answers", kSilent, policyDoc(kAllowsPage), kPage, true, true},
      {"843's answer is too long", policyDoc(QByteArray(70 * 1024, ' ').prepend(kAllowsPage).constData()), {}, kPage,
       false, true},
      {"the target port's policy names another domain", kClosesQuietly, policyDoc(kOtherPage), kPage, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool special = c.master == kClosesQuietly || c.master == kSilent;
    FakeHost master(special ? QByteArray() : c.master,
                    c.master == kSilent ? FakeHost::Mode::Silent : FakeHost::Mode::CloseOnRequest);
    FakeHost target(c.portPolicy);
    const auto relay = relayFor(master, target);
    Client client(relay->proxyUrl(c.origin, QStringLiteral("sock.test"), kVirtualPort), c.origin);
    ASSERT_EQ(client.opens(), c.opens);
    if (c.opens) {
      EXPECT_EQ(relay->log(), QStringList{QStringLiteral("connected sock.test:7000")});
      const QByteArray bytes("\0a\0\0b\r\n\0", 8);
      EXPECT_EQ(client.echo(bytes, 3).toHex(), bytes.toHex());
      continue;
    }
    EXPECT_EQ(lastVerdict(*relay), QStringLiteral("refused:no policy sock.test:7000"));
    EXPECT_TRUE(client.handshakeDone()) << "answered at once, refused by the close";
    EXPECT_EQ(client.closeCode(), FlashSocketRelay::kRefusedCode);
    // Nothing but a policy request ever reached the target.
    if (c.targetAsked) {
      EXPECT_GE(target.connections(), 1);
      EXPECT_TRUE(target.onlyAskedForPolicy());
    } else {
      EXPECT_EQ(target.connections(), 0);
    }
  }
}

TEST(FlashSocketRelay, RelaysLargeTransfersByteExact) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  Client client(relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(client.opens());
  QByteArray data(1024 * 1024, '\0');
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 7 == 0 ? 0 : (i * 31) % 256);
  const QByteArray back = client.echo(data, 50000);
  ASSERT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data);
  ASSERT_EQ(target.connections(), 1);
  EXPECT_TRUE(target.received(0) == data);
}

TEST(FlashSocketRelay, EachSideClosingClosesTheOther) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);

  // The server says goodbye and closes: the movie gets the goodbye, then the close.
  Client first(relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(first.opens());
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.connections() == 1; }, kWaitMs));
  target.socket(0)->write("bye\0", 4);
  target.socket(0)->disconnectFromHost();
  EXPECT_TRUE(first.closes());
  EXPECT_EQ(first.received(), QByteArray("bye\0", 4));

  // The movie ends: the server sees its connection closed.
  Client second(relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(second.opens());
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.connections() == 2; }, kWaitMs));
  QPointer<QTcpSocket> server = target.socket(1);
  second.socket().close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !server || server->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
}

TEST(FlashSocketRelay, RefusesWhatDoesNotComeFromThePageTheTokenWasMadeFor) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  const QString url = relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort);
  const QString token = url.section(QLatin1Char('/'), 3, 3);
  ASSERT_GE(token.size(), 64);  // 256 bits, as hex
  QString otherToken = token;
  otherToken[5] = otherToken[5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  const QString otherPage = QStringLiteral("http://evil.example.net");
  const struct {
    const char* name;
    QString url, origin, verdict;
  } cases[] = {
      {"another token", QString(url).replace(token, otherToken), kPage, "refused:token sock.test:7000"},
      {"a shorter token", QString(url).replace(token, token.left(63)), kPage, "refused:token sock.test:7000"},
      {"no token", QString(url).remove(token + QLatin1Char('/')), kPage, "refused:bad address -:0"},
      {"the token of another page", url, otherPage, "refused:token sock.test:7000"},
      {"the same host on another port", url, kPage + QStringLiteral(":8080"), "refused:token sock.test:7000"},
      {"the same host over https", url, QStringLiteral("https://game.example.com"), "refused:token sock.test:7000"},
      {"no origin", url, QString(), "refused:no page sock.test:7000"},
      {"a sandboxed page", url, QStringLiteral("null"), "refused:no page sock.test:7000"},
      {"a file", url, QStringLiteral("file://"), "refused:no page sock.test:7000"},
      {"the player's own scheme", url, QStringLiteral("morvane-player://ruffle"), "refused:no page sock.test:7000"},
      {"port 0", QString(url).replace(QStringLiteral("/7000"), QStringLiteral("/0")), kPage, "refused:bad address sock.test:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(c.url, c.origin);
    EXPECT_FALSE(client.opens());
    EXPECT_EQ(lastVerdict(*relay), c.verdict);
  }
  EXPECT_EQ(master.connections(), 0);
  EXPECT_EQ(target.connections(), 0);
  // The other page's own token works for it.
  Client own(relay->proxyUrl(otherPage, QStringLiteral("sock.test"), kVirtualPort), otherPage);
  EXPECT_TRUE(own.opens());
}

// Connections that never send a handshake, or send one without a good token,
// hold no place of the pages' sockets: with many of them open (renewed as
// they go), a page's socket still opens at once.
TEST(FlashSocketRelay, IdleLocalConnectionsDoNotKeepThePagesOut) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  const auto openIdle = [&](int n) {
    for (int i = 0; i < n; ++i) {
      idle.push_back(std::make_unique<QTcpSocket>());
      idle.back()->connectToHost(QHostAddress::LocalHost, relay->port());
    }
    // The relay accepts them in this thread's event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return std::all_of(idle.cbegin(), idle.cend(), [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
    }, kWaitMs));
  };
  openIdle(FlashSocketRelay::kMaxPending + 8);
  // Half of them start a handshake and never finish it.
  for (size_t i = 0; i < idle.size(); i += 2) idle[i]->write("GET /");
  QTest::qWait(100);
  Client page(relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  EXPECT_TRUE(page.opens()) << relay->log().join(QLatin1Char('\n')).toStdString();
  // More than the relay keeps unjudged: the oldest go, a page still gets in.
  openIdle(FlashSocketRelay::kMaxUnjudged + 8);
  Client second(relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  EXPECT_TRUE(second.opens()) << relay->log().join(QLatin1Char('\n')).toStdString();
  // An idle connection is let go after the handshake's time.
  QPointer<QTcpSocket> last = idle.back().get();
  EXPECT_TRUE(QTest::qWaitFor([&] { return last->state() == QAbstractSocket::UnconnectedState; },
                              FlashSocketRelay::kHandshakeMs + kWaitMs));
}

// However patient the handshake's time, connections that have not shown a
// good token are bounded: past kMaxUnjudged the oldest go at once.
TEST(FlashSocketRelay, ConnectionsWithoutAHandshakeAreBounded) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  relay->setHandshakeMs(10 * 60 * 1000);
  constexpr int kPast = 8;
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < FlashSocketRelay::kMaxUnjudged + kPast; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, relay->port());
    // One at a time, so the relay takes them in this order.
    ASSERT_TRUE(idle.back()->waitForConnected(kWaitMs));
    QTest::qWait(5);
  }
  const auto closed = [&](size_t from, size_t to) {
    return std::count_if(idle.begin() + from, idle.begin() + to,
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed(0, kPast) == kPast; }, kWaitMs)) << closed(0, kPast);
  EXPECT_EQ(closed(kPast, idle.size()), 0) << "the newest stay";
}

TEST(FlashSocketRelay, AnOutsidePageNeverReachesThisMachineOrTheLocalNetwork) {
  // Policies that allow everyone everywhere, on the target itself.
  FakeHost target(policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"));
  FlashSocketRelay relay{HostResolverRules()};
  ASSERT_TRUE(relay.start());
  const struct {
    QString origin, host;
    bool opens;
  } cases[] = {
      {kPage, QStringLiteral("127.0.0.1"), false},
      {kPage, QStringLiteral("localhost"), false},
      {kPage, QStringLiteral("::ffff:127.0.0.1"), false},
      {kPage, QStringLiteral("[::1]"), false},
      {kPage, QStringLiteral("10.0.0.1"), false},
      {QStringLiteral("http://192.168.1.5"), QStringLiteral("127.0.0.1"), false},  // the LAN's page, this machine
      {QStringLiteral("http://localhost:8080"), QStringLiteral("127.0.0.1"), true},  // this machine's own page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.origin + QLatin1String(" -> ") + c.host).toStdString());
    const int before = target.connections();
    Client client(relay.proxyUrl(c.origin, c.host, target.port()), c.origin);
    ASSERT_EQ(client.opens(), c.opens);
    if (c.opens) continue;
    EXPECT_TRUE(lastVerdict(relay).startsWith(QLatin1String("refused:local network ")));
    EXPECT_EQ(target.connections(), before);
  }
}

// A name's addresses are judged as a whole, and the one judged is the one
// every connection of the socket (policy and target) goes to.
TEST(FlashSocketRelay, NameLookupsAreJudgedAndPinned) {
  FakeHost target(policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"));
  FlashSocketRelay relay{HostResolverRules()};
  ASSERT_TRUE(relay.start());
  const QHash<QString, QList<QHostAddress>> answers = {
      {QStringLiteral("loop.test"), {QHostAddress(QStringLiteral("127.0.0.1"))}},
      {QStringLiteral("lan.test"), {QHostAddress(QStringLiteral("10.1.2.3"))}},
      {QStringLiteral("mixed.test"), {QHostAddress(QStringLiteral("8.8.8.8")), QHostAddress(QStringLiteral("192.168.1.1"))}},
      {QStringLiteral("nat64.test"), {QHostAddress(QStringLiteral("64:ff9b::7f00:1"))}},
      {QStringLiteral("pin.test"), {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.2"))}},
  };
  QStringList asked;
  relay.setLookup([&](const QString& host, std::function<void(const QList<QHostAddress>&)> done) {
    asked << host;
    done(answers.value(host));
  });
  const struct {
    QString origin, host, verdict;
  } cases[] = {
      {kPage, QStringLiteral("loop.test"), QStringLiteral("refused:local network ")},
      {kPage, QStringLiteral("lan.test"), QStringLiteral("refused:local network ")},
      {kPage, QStringLiteral("mixed.test"), QStringLiteral("refused:local network ")},
      {kPage, QStringLiteral("nat64.test"), QStringLiteral("refused:local network ")},
      {kPage, QStringLiteral("nowhere.test"), QStringLiteral("failed:name not found ")},
      {QStringLiteral("http://localhost:8080"), QStringLiteral("pin.test"), QStringLiteral("connected ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host.toStdString());
    asked.clear();
    const int before = target.connections();
    Client client(relay.proxyUrl(c.origin, c.host, target.port()), c.origin);
    EXPECT_EQ(client.opens(), c.verdict.startsWith(QLatin1String("connected")));
    EXPECT_TRUE(lastVerdict(relay).startsWith(c.verdict)) << lastVerdict(relay).toStdString();
    EXPECT_EQ(asked, QStringList{c.host}) << "one lookup per socket";
    if (!c.verdict.startsWith(QLatin1String("connected"))) {
      EXPECT_EQ(target.connections(), before);
    }
  }
  // The policy request and the socket itself both went to the first address,
  // the one judged (the test's host listens on 127.0.0.1 alone; one lookup, above).
  EXPECT_GE(target.connections(), 2);
}

TEST(FlashSocketRelay, BoundsTheConnectionsOfOnePage) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  const QString url = relay->proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort);
  std::vector<std::unique_ptr<Client>> open;
  for (int i = 0; i < FlashSocketRelay::kMaxPerOrigin; ++i) {
    open.push_back(std::make_unique<Client>(url, kPage));
    ASSERT_TRUE(open.back()->opens()) << i;
  }
  Client tooMany(url, kPage);
  EXPECT_FALSE(tooMany.opens());
  EXPECT_EQ(lastVerdict(*relay), QStringLiteral("refused:too many connections sock.test:7000"));
  // Another page has its own count, and a closed socket frees its place.
  Client otherPage(relay->proxyUrl(QStringLiteral("http://other.example.com"), QStringLiteral("sock.test"), kVirtualPort),
                   QStringLiteral("http://other.example.com"));
  EXPECT_TRUE(otherPage.opens());
  QPointer<QTcpSocket> firstServer = target.socket(0);
  open.front()->socket().close();
  ASSERT_TRUE(open.front()->closes());
  // The relay closes the server's side once it has let the socket go.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !firstServer || firstServer->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
  Client again(url, kPage);
  EXPECT_TRUE(again.opens());
}

// A relay with sock.test as relayFor makes it, and hang.test, whose policy
// ports accept and never answer: its sockets take the whole setup time.
struct HangingBeside {
  FakeHost master{policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest};
  FakeHost target;
  FakeHost silent{{}, FakeHost::Mode::Silent};
  std::unique_ptr<FlashSocketRelay> relay;
  HangingBeside() {
    relay = std::make_unique<FlashSocketRelay>(HostResolverRules::parse(
        QStringLiteral("MAP sock.test:843 127.0.0.1:%1, MAP sock.test:%2 127.0.0.1:%3, MAP hang.test:843 127.0.0.1:%4, "
                       "MAP hang.test:%2 127.0.0.1:%4")
            .arg(master.port())
            .arg(kVirtualPort)
            .arg(target.port())
            .arg(silent.port())));
    EXPECT_TRUE(relay->start());
  }
  QString url(const char* host, const QString& origin = kPage, quint64 page = 0) const {
    return relay->proxyUrl(origin, QString::fromLatin1(host), kVirtualPort, page);
  }
};

// A target that is slow to stand holds nothing up: the handshake is
// answered at once (the engine opens a renderer's sockets to one address
// one after the other), the socket opens when the target stands, and one
// that cannot be set up closes with the relay's code.
TEST(FlashSocketRelay, ASlowTargetHoldsUpNoOtherSocket) {
  HangingBeside hosts;
  Client slow(hosts.url("hang.test"), kPage);
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow.handshakeDone(); }, kWaitMs));
  Client quick(hosts.url("sock.test"), kPage);
  EXPECT_TRUE(quick.opens());
  EXPECT_FALSE(slow.wasOpen()) << "the slow one's target is still being asked";
  // Both policies time out: no policy, and the reason in the close.
  EXPECT_TRUE(slow.closes());
  EXPECT_FALSE(slow.wasOpen());
  EXPECT_EQ(slow.closeCode(), FlashSocketRelay::kRefusedCode);
  EXPECT_EQ(slow.socket().closeReason(), QStringLiteral("no policy"));
}

// A connection that never sends its handshake is let go after the
// handshake's short time, long before a socket being set up gives up.
TEST(FlashSocketRelay, AConnectionWithoutAHandshakeGoesBeforeASlowSetup) {
  HangingBeside hosts;
  Client slow(hosts.url("hang.test"), kPage);
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow.handshakeDone(); }, kWaitMs));
  QTcpSocket idle;
  idle.connectToHost(QHostAddress::LocalHost, hosts.relay->port());
  ASSERT_TRUE(idle.waitForConnected(kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState || slow.closed(); }, kWaitMs));
  EXPECT_EQ(idle.state(), QAbstractSocket::UnconnectedState);
  EXPECT_FALSE(slow.closed()) << "the idle connection went first";
}

// Setup places are shared by page: whoever holds pages' tokens (a local
// process a page handed them to) takes at most each page's share, and a
// page with none being set up still gets its socket while every shared
// place is held.
TEST(FlashSocketRelay, TokensHeldElsewhereTakeOnlyTheirPagesPlaces) {
  HangingBeside hosts;
  std::vector<std::unique_ptr<Client>> holding;
  const int pages = FlashSocketRelay::kMaxPending / FlashSocketRelay::kMaxPendingPerPage;
  for (int p = 1; p <= pages; ++p) {
    // Origins of their own, so that the bound per origin is not what refuses.
    const QString origin = QStringLiteral("http://holder%1.example.com").arg(p);
    for (int i = 0; i < FlashSocketRelay::kMaxPendingPerPage; ++i)
      holding.push_back(std::make_unique<Client>(hosts.url("hang.test", origin, p), origin));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::all_of(holding.cbegin(), holding.cend(), [](const auto& c) { return c->handshakeDone(); });
  }, kWaitMs)) << hosts.relay->log().join(QLatin1Char('\n')).toStdString();
  const QString holderOrigin = QStringLiteral("http://holder1.example.com");
  Client onePast(hosts.url("hang.test", holderOrigin, 1), holderOrigin);
  EXPECT_FALSE(onePast.opens());
  EXPECT_FALSE(onePast.handshakeDone()) << "refused before the handshake";
  Client page(hosts.url("sock.test", kPage, pages + 1), kPage);
  EXPECT_TRUE(page.opens()) << hosts.relay->log().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(hosts.relay->log().contains(QStringLiteral("refused:too many pending hang.test:7000")));
}

// The bytes waiting for targets that do not read come from one budget for
// every socket: past it, the socket that wanted more is closed, and what
// it held is given back.
TEST(FlashSocketRelay, BytesForTargetsStayWithinTheMemoryBudget) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"7000\"/>"), FakeHost::Mode::CloseOnRequest);
  // A target that takes the connection and never reads from it.
  QTcpServer sink;
  ASSERT_TRUE(sink.listen(QHostAddress::LocalHost));
  QObject::connect(&sink, &QTcpServer::newConnection, &sink, [&] {
    while (QTcpSocket* s = sink.nextPendingConnection()) s->setReadBufferSize(1);
  });
  const auto budget = std::make_shared<MemoryBudget>(2 * 1024 * 1024);
  FlashSocketRelay relay(HostResolverRules::parse(QStringLiteral("MAP sock.test:843 127.0.0.1:%1, MAP sock.test:%2 127.0.0.1:%3")
                                                      .arg(master.port())
                                                      .arg(kVirtualPort)
                                                      .arg(sink.serverPort())),
                         {}, budget);
  ASSERT_TRUE(relay.start());
  Client client(relay.proxyUrl(kPage, QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(client.opens());
  const QByteArray piece(256 * 1024, 'x');
  for (int i = 0; i < 64 && !client.closed(); ++i) {
    client.socket().sendBinaryMessage(piece);
    client.socket().flush();
    QTest::qWait(20);
  }
  EXPECT_TRUE(client.closes());
  EXPECT_TRUE(relay.log().contains(QStringLiteral("closed:memory budget sock.test:7000"))) << relay.log().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return budget->held() == 0; }, kWaitMs)) << budget->held();
}

}  // namespace

namespace {

// A judgement asked for a page opens nothing, and what it allows is kept
// for the page's origin (and forgotten when the host stops allowing it).
TEST(FlashSocketRelay, AJudgementOnlyJudgesAndIsRemembered) {
  QTemporaryDir store;
  const QString file = store.filePath(QStringLiteral("verdicts.json"));
  FakeHost master(policyDoc("<allow-access-from domain=\"*.example.com\" to-ports=\"7000\"/>"));
  FakeHost target(QByteArray{});
  auto relay = std::make_unique<FlashSocketRelay>(
      HostResolverRules::parse(QStringLiteral("MAP sock.test:843 127.0.0.1:%1, MAP sock.test:%2 127.0.0.1:%3")
                                   .arg(master.port())
                                   .arg(kVirtualPort)
                                   .arg(target.port())),
      file);
  ASSERT_TRUE(relay->start());
  const auto judged = [&](const QString& origin) {
    std::optional<bool> answer;
    relay->judge(origin, QStringLiteral("sock.test"), kVirtualPort, [&](bool allowed) { answer = allowed; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kWaitMs));
    return answer.value_or(false);
  };
  EXPECT_TRUE(judged(kPage));
  EXPECT_FALSE(judged(QStringLiteral("http://other.example.org")));
  EXPECT_FALSE(judged(QStringLiteral("HTTP://Game.Example.com/path")));  // not an origin as the browser names it
  EXPECT_EQ(relay->log(), (QStringList{QStringLiteral("allowed sock.test:7000"), QStringLiteral("refused:no policy sock.test:7000")}));
  EXPECT_EQ(target.connections(), 0);
  EXPECT_EQ(relay->verdicts().allowed(kPage), QStringList{QStringLiteral("sock.test:7000")});
  EXPECT_EQ(relay->verdicts().allowed(QStringLiteral("http://other.example.org")), QStringList());
  // Kept across a restart of the program.
  relay.reset();
  EXPECT_EQ(SocketVerdicts(file).allowed(kPage), QStringList{QStringLiteral("sock.test:7000")});
}

// A pair the host stops allowing is forgotten for the origin once its
// policy is asked again.
TEST(FlashSocketRelay, APairTheHostStopsAllowingIsForgotten) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*.example.com\" to-ports=\"7000\"/>"));
  FakeHost target(QByteArray{});
  const auto relay = relayFor(master, target);
  relay->socketJudge().setPolicyKeepMs(0);
  const auto judged = [&] {
    std::optional<bool> answer;
    relay->judge(kPage, QStringLiteral("sock.test"), kVirtualPort, [&](bool allowed) { answer = allowed; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kWaitMs));
    return answer.value_or(false);
  };
  ASSERT_TRUE(judged());
  ASSERT_EQ(relay->verdicts().allowed(kPage), QStringList{QStringLiteral("sock.test:7000")});
  master.setPolicy(policyDoc("<allow-access-from domain=\"other.example.org\" to-ports=\"7000\"/>"));
  EXPECT_FALSE(judged());
  EXPECT_EQ(relay->verdicts().allowed(kPage), QStringList());
}

// A page asks as often as it likes: a few of its questions are judged at
// once, the rest refused at once, and another page's are judged all the same.
TEST(FlashSocketRelay, APagesQuestionsAreJudgedAFewAtATime) {
  FakeHost master({}, FakeHost::Mode::Silent);  // never answers: the questions stay open
  FakeHost target;
  const auto relay = relayFor(master, target);
  std::vector<std::optional<bool>> answers(FlashSocketRelay::kMaxPerOrigin + 1);
  for (auto& answer : answers)
    relay->judge(kPage, QStringLiteral("sock.test"), kVirtualPort, [&answer](bool allowed) { answer = allowed; });
  EXPECT_EQ(answers.back(), std::optional<bool>(false));
  for (int i = 0; i < FlashSocketRelay::kMaxPerOrigin; ++i) EXPECT_FALSE(answers[i].has_value()) << i;
  std::optional<bool> other;
  relay->judge(QStringLiteral("http://other.example.com"), QStringLiteral("sock.test"), kVirtualPort,
               [&other](bool allowed) { other = allowed; });
  EXPECT_FALSE(other.has_value()) << "judged, not refused at once";
}

// A policy counts for the address it came from only: a name that resolves
// elsewhere a moment later (DNS rebinding) is judged by the new address's
// own policy, whatever the old one allowed.
TEST(FlashSocketRelay, APolicyCountsOnlyForTheAddressItCameFrom) {
  FakeHost allowing(policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"));
  QTcpServer refusing;  // a host whose own policy allows nobody: it has none
  ASSERT_TRUE(refusing.listen(QHostAddress(QStringLiteral("127.0.0.2")), allowing.port()) ||
              refusing.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  if (refusing.serverPort() != allowing.port()) GTEST_SKIP() << "127.0.0.2 cannot take the same port here";
  int refusingConnections = 0;
  QObject::connect(&refusing, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = refusing.nextPendingConnection()) {
      ++refusingConnections;
      s->disconnectFromHost();
    }
  });
  FlashSocketRelay relay{HostResolverRules()};
  ASSERT_TRUE(relay.start());
  QHostAddress answer(QStringLiteral("127.0.0.1"));
  relay.setLookup([&](const QString&, std::function<void(const QList<QHostAddress>&)> done) { done({answer}); });
  const QString page = QStringLiteral("http://localhost:8080");  // a page of this machine may reach it
  Client first(relay.proxyUrl(page, QStringLiteral("rebind.test"), allowing.port()), page);
  ASSERT_TRUE(first.opens()) << relay.log().join(QLatin1Char('\n')).toStdString();
  answer = QHostAddress(QStringLiteral("127.0.0.2"));
  Client second(relay.proxyUrl(page, QStringLiteral("rebind.test"), allowing.port()), page);
  EXPECT_FALSE(second.opens());
  EXPECT_EQ(lastVerdict(relay), QStringLiteral("refused:no policy rebind.test:%1").arg(allowing.port()));
  // The new address was asked for its policy, and given nothing else.
  EXPECT_GE(refusingConnections, 1);
}

}  // namespace

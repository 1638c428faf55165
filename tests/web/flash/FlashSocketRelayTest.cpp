// A movie's socket goes through the relay as a WebSocket: only where the
// target's socket policy allows the page, never into this machine or the
// local network for an outside page, byte-exact both ways.
#include <gtest/gtest.h>

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <memory>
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
    QObject::connect(&m_ws, &QWebSocket::connected, [this] { m_opened = true; });
    QObject::connect(&m_ws, &QWebSocket::disconnected, [this] { m_closed = true; });
    QObject::connect(&m_ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [this] { m_closed = true; });
    QObject::connect(&m_ws, &QWebSocket::binaryMessageReceived, [this](const QByteArray& m) { m_received += m; });
    QObject::connect(&m_ws, &QWebSocket::textMessageReceived, [this](const QString&) { m_text = true; });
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
  bool wasOpen() const { return m_opened; }
  QWebSocket& socket() { return m_ws; }
  QByteArray received() const { return m_received; }

 private:
  QWebSocket m_ws;
  bool m_opened = false, m_closed = false, m_text = false;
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
    Client client(relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort), c.origin);
    ASSERT_EQ(client.opens(), c.opens);
    if (c.opens) {
      EXPECT_EQ(relay->log(), QStringList{QStringLiteral("connected sock.test:7000")});
      const QByteArray bytes("\0a\0\0b\r\n\0", 8);
      EXPECT_EQ(client.echo(bytes, 3).toHex(), bytes.toHex());
      continue;
    }
    EXPECT_EQ(lastVerdict(*relay), QStringLiteral("refused:no policy sock.test:7000"));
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
  Client client(relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort), kPage);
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
  Client first(relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(first.opens());
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.connections() == 1; }, kWaitMs));
  target.socket(0)->write("bye\0", 4);
  target.socket(0)->disconnectFromHost();
  EXPECT_TRUE(first.closes());
  EXPECT_EQ(first.received(), QByteArray("bye\0", 4));

  // The movie ends: the server sees its connection closed.
  Client second(relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort), kPage);
  ASSERT_TRUE(second.opens());
  ASSERT_TRUE(QTest::qWaitFor([&] { return target.connections() == 2; }, kWaitMs));
  QPointer<QTcpSocket> server = target.socket(1);
  second.socket().close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !server || server->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
}

TEST(FlashSocketRelay, RefusesWhatDoesNotComeFromAPageWithTheSecret) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*\" to-ports=\"*\"/>"), FakeHost::Mode::CloseOnRequest);
  FakeHost target;
  const auto relay = relayFor(master, target);
  const QString url = relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort);
  const QString secret = url.section(QLatin1Char('/'), 3, 3);
  ASSERT_GE(secret.size(), 32);  // 128 bits, as hex
  QString otherSecret = secret;
  otherSecret[5] = otherSecret[5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  const struct {
    const char* name;
    QString url, origin, verdict;
  } cases[] = {
      {"another secret", QString(url).replace(secret, otherSecret), kPage, "refused:secret sock.test:7000"},
      {"a shorter secret", QString(url).replace(secret, secret.left(31)), kPage, "refused:secret sock.test:7000"},
      {"no secret", QString(url).remove(secret + QLatin1Char('/')), kPage, "refused:bad address -:0"},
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
    Client client(relay.proxyUrl(c.host, target.port()), c.origin);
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
    Client client(relay.proxyUrl(c.host, target.port()), c.origin);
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
  const QString url = relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort);
  std::vector<std::unique_ptr<Client>> open;
  for (int i = 0; i < FlashSocketRelay::kMaxPerOrigin; ++i) {
    open.push_back(std::make_unique<Client>(url, kPage));
    ASSERT_TRUE(open.back()->opens()) << i;
  }
  Client tooMany(url, kPage);
  EXPECT_FALSE(tooMany.opens());
  EXPECT_EQ(lastVerdict(*relay), QStringLiteral("refused:too many connections sock.test:7000"));
  // Another page has its own count, and a closed socket frees its place.
  Client otherPage(url, QStringLiteral("http://other.example.com"));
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

}  // namespace

namespace {

// A probe says whether the socket would be allowed and opens nothing.
TEST(FlashSocketRelay, AProbeOnlyJudges) {
  FakeHost master(policyDoc("<allow-access-from domain=\"*.example.com\" to-ports=\"7000\"/>"));
  FakeHost target(QByteArray{});
  const auto relay = relayFor(master, target);
  const QString probeUrl = relay->proxyUrl(QStringLiteral("sock.test"), kVirtualPort) + QStringLiteral("/probe");
  // Allowed: the handshake succeeds, and the relay closes at once.
  Client allowed(probeUrl, kPage);
  ASSERT_TRUE(allowed.closes());
  EXPECT_TRUE(allowed.wasOpen());
  Client refused(probeUrl, QStringLiteral("http://other.example.org"));
  ASSERT_TRUE(refused.closes());
  EXPECT_FALSE(refused.wasOpen());
  EXPECT_EQ(relay->log(), (QStringList{QStringLiteral("allowed sock.test:7000"), QStringLiteral("refused:no policy sock.test:7000")}));
  EXPECT_EQ(target.connections(), 0);
}

}  // namespace

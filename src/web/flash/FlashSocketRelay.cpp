#include "web/flash/FlashSocketRelay.h"

#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <array>
#include <memory>

#include "web/flash/PageMarks.h"
#include "web/flash/SocketJudge.h"

namespace {

constexpr qsizetype kMaxHandshake = 8 * 1024;  // a browser's handshake is well below
constexpr qint64 kChunk = 64 * 1024;           // one message from the target's bytes
constexpr qint64 kMaxInFlight = 1024 * 1024;   // bytes handed to the WebSocket, not yet sent
constexpr int kCloseGraceMs = 5000;            // for a socket to send what it still holds

QString withoutBrackets(const QString& host) {
  return host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2) : host;
}

// A socket first sends what it holds, then goes; one that cannot in time is cut off.
template <typename Socket, typename Close>
void closeGently(Socket* s, Close close) {
  if (!s) return;
  if (s->state() == QAbstractSocket::UnconnectedState) return s->deleteLater();
  QObject::connect(s, &Socket::disconnected, s, &QObject::deleteLater);
  QTimer::singleShot(kCloseGraceMs, s, [s] {
    s->abort();
    s->deleteLater();
  });
  close(s);
}
void closeGently(QAbstractSocket* s) { closeGently(s, [](QAbstractSocket* t) { t->disconnectFromHost(); }); }
void closeGently(QWebSocket* s) { closeGently(s, [](QWebSocket* t) { t->close(); }); }

}  // namespace

struct FlashSocketRelay::Link {
  QPointer<QTcpSocket> client;  // the browser's connection; the WebSocket's once handed over
  quint16 clientPort = 0;       // its port, which names the WebSocket made of it
  QPointer<QWebSocket> ws;
  QPointer<QTcpSocket> target;
  QTimer* setup = nullptr;      // the time allowed until the WebSocket opens
  QString origin;    // "scheme://host:port" of the page
  QString share;     // whose setup places it takes: the page, or the origin when none was named
  QString pageHost;  // its host, what the policy must name
  QString host;  // the target, as the movie named it
  int port = 0;
  bool handedOver = false;
  bool targetClosed = false;
  bool closing = false;  // the WebSocket's close is under way
  bool targetUp = false;  // the target's connection stands; the mark was sent
  QByteArray early;       // the movie's bytes before the target stood
  qint64 budgeted = 0;    // bytes for the target taken from the budget, not written yet
  bool judged = false;   // its token was good: it holds a setup place

  std::array<QObject*, 3> sockets() const { return {client.data(), ws.data(), target.data()}; }
};

FlashSocketRelay::FlashSocketRelay(HostResolverRules rules, const QString& verdictsFile,
                                   std::shared_ptr<MemoryBudget> budget, QObject* parent)
    : QObject(parent),
      m_listener(new QTcpServer(this)),
      m_websockets(new QWebSocketServer(QStringLiteral("Morvane"), QWebSocketServer::NonSecureMode, this)),
      m_judge(new SocketJudge(std::move(rules), verdictsFile, this)),
      m_budget(budget ? std::move(budget) : std::make_shared<MemoryBudget>(4 * kMaxQueued)) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  m_secret = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
  setLookup({});
  connect(m_listener, &QTcpServer::newConnection, this, &FlashSocketRelay::accept);
  connect(m_websockets, &QWebSocketServer::newConnection, this, [this] {
    while (m_websockets->hasPendingConnections()) bind(m_websockets->nextPendingConnection());
  });
}

FlashSocketRelay::~FlashSocketRelay() {
  // The sockets go with this object; none may call back into it meanwhile.
  for (Link* link : std::as_const(m_links)) {
    m_budget->give(link->budgeted);
    for (QObject* o : link->sockets())
      if (o) disconnect(o, nullptr, this, nullptr);
    delete link;
  }
}

bool FlashSocketRelay::start() {
  if (m_listener->isListening()) return true;
  // Only this machine: the browser is here, and nobody else may use the relay.
  if (m_listener->listen(QHostAddress::LocalHost, 0)) return true;
  qWarning().noquote() << "Flash socket relay: cannot listen:" << m_listener->errorString();
  return false;
}

quint16 FlashSocketRelay::port() const { return m_listener->serverPort(); }

QByteArray FlashSocketRelay::tokenFor(const QString& origin, quint64 page) const {
  // Bound to the origin and the page: a token read by one page opens nothing
  // for another, and whoever holds it takes that page's places.
  return QMessageAuthenticationCode::hash(origin.toUtf8() + ' ' + QByteArray::number(page), m_secret, QCryptographicHash::Sha256)
      .toHex();
}

QString FlashSocketRelay::proxyBase(const QString& origin, quint64 page) const {
  return QStringLiteral("ws://127.0.0.1:%1/%2.%3")
      .arg(QString::number(this->port()), QString::number(page), QString::fromLatin1(tokenFor(origin, page)));
}

QString FlashSocketRelay::proxyUrl(const QString& origin, const QString& host, int port, quint64 page) const {
  return QStringLiteral("%1/%2/%3")
      .arg(proxyBase(origin, page), QString::fromLatin1(QUrl::toPercentEncoding(withoutBrackets(host))), QString::number(port));
}

void FlashSocketRelay::judge(const QString& origin, const QString& host, int port, std::function<void(bool)> done) {
  const QUrl page(origin, QUrl::StrictMode);
  if (network_address::originOf(page).isEmpty() || network_address::originOf(page) != origin || host.isEmpty() || port < 1 || port > 65535) return done(false);
  // A page asks as often as it likes; only a few of its questions are judged at once.
  if (m_asking.value(origin) >= kMaxPerOrigin) return done(false);
  ++m_asking[origin];
  const SocketJudge::Ask ask{origin, page.host(), withoutBrackets(host), port};
  m_judge->judge(ask, [this, ask, done = std::move(done)](const SocketJudge::Verdict& v) {
    if (--m_asking[ask.origin] <= 0) m_asking.remove(ask.origin);
    note(v.allowed() ? QStringLiteral("allowed") : v.verdict, v.reason, SocketJudge::pairOf(ask.host, ask.port), ask.origin);
    done(v.allowed());
  });
}

FlashSocketRelay::Link* FlashSocketRelay::find(quint64 id) { return m_links.value(id); }

void FlashSocketRelay::armSetup(quint64 id, Link& link, int ms) {
  link.setup = new QTimer(this);
  link.setup->setSingleShot(true);
  connect(link.setup, &QTimer::timeout, this, [this, id] { refuse(id, QStringLiteral("failed"), QStringLiteral("timed out")); });
  link.setup->start(ms);
}

void FlashSocketRelay::tooManyUnjudged() {
  // The oldest connection that has not shown a good token yet makes room:
  // a browser sends its handshake at once, an idle connection never does.
  quint64 oldest = 0;
  int unjudged = 0;
  for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
    if ((*it)->judged) continue;
    ++unjudged;
    if (oldest == 0 || it.key() < oldest) oldest = it.key();
  }
  if (unjudged >= kMaxUnjudged) drop(oldest);
}

void FlashSocketRelay::accept() {
  while (m_listener->hasPendingConnections()) {
    QTcpSocket* client = m_listener->nextPendingConnection();
    tooManyUnjudged();
    const quint64 id = m_nextId++;
    auto* link = new Link;
    link->client = client;
    link->clientPort = client->peerPort();
    client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    armSetup(id, *link, m_handshakeMs);
    connect(client, &QTcpSocket::readyRead, this, [this, id] { readHandshake(id); });
    // Gone before the WebSocket opened; once open, the WebSocket says so.
    connect(client, &QTcpSocket::disconnected, this, [this, id] {
      if (const Link* link = find(id); link && !link->ws) drop(id);
    });
    m_links.insert(id, link);
  }
}

void FlashSocketRelay::readHandshake(quint64 id) {
  Link* link = find(id);
  if (!link || link->handedOver || !link->client) return;
  // Only looked at: the WebSocket server reads the handshake again once the target stands.
  const QByteArray head = link->client->peek(kMaxHandshake);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() >= kMaxHandshake) refuse(id, QStringLiteral("refused"), QStringLiteral("bad request"));
    return;
  }
  disconnect(link->client, &QTcpSocket::readyRead, this, nullptr);
  const QList<QByteArray> lines = head.left(end).split('\n');
  const QList<QByteArray> request = lines.first().trimmed().split(' ');
  QList<QByteArray> origins;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0 && lines[i].left(colon).trimmed().compare("origin", Qt::CaseInsensitive) == 0)
      origins << lines[i].mid(colon + 1).trimmed();
  }

  // "/<token>/<host>/<port>"
  const QList<QByteArray> path = request.size() == 3 && request[0] == "GET" ? request[1].split('/') : QList<QByteArray>();
  bool portOk = false;
  if (path.size() == 4 && path[0].isEmpty()) {
    link->host = withoutBrackets(QString::fromUtf8(QByteArray::fromPercentEncoding(path[2])));
    link->port = path[3].toInt(&portOk);
  }
  if (!portOk || link->port < 1 || link->port > 65535 || link->host.isEmpty())
    return refuse(id, QStringLiteral("refused"), QStringLiteral("bad address"));

  // The browser names the page; a page cannot choose what it says.
  const QUrl origin(QString::fromLatin1(origins.value(0)), QUrl::StrictMode);
  if (origins.size() != 1 || !origin.isValid() || network_address::originOf(origin).isEmpty())
    return refuse(id, QStringLiteral("refused"), QStringLiteral("no page"));
  // "<page>.<token>"
  const QList<QByteArray> pageToken = path[1].split('.');
  bool pageOk = false;
  const quint64 page = pageToken.size() == 2 ? pageToken[0].toULongLong(&pageOk) : 0;
  if (!pageOk || !PageMarks::sameSecret(pageToken[1], tokenFor(network_address::originOf(origin), page)))
    return refuse(id, QStringLiteral("refused"), QStringLiteral("token"));
  link->pageHost = origin.host();
  link->origin = network_address::originOf(origin);
  link->share = PageMarks::shareOf(page, link->origin);
  // Only now does it take one of the places for connections being set up:
  // a page's own, or a shared one.
  int pending = 0, pendingOfPage = 0;
  for (const Link* l : std::as_const(m_links)) {
    if (!l->judged || l->targetUp) continue;
    ++pending;
    if (l->share == link->share) ++pendingOfPage;
  }
  if (pendingOfPage >= kMaxPendingPerPage || (pending >= kMaxPending && (pendingOfPage > 0 || pending >= kMaxPending + kMaxPendingPerPage)))
    return refuse(id, QStringLiteral("refused"), QStringLiteral("too many pending"));
  const auto sameOrigin = std::count_if(m_links.cbegin(), m_links.cend(),
                                        [link](const Link* l) { return l != link && l->origin == link->origin; });
  if (sameOrigin >= kMaxPerOrigin) return refuse(id, QStringLiteral("refused"), QStringLiteral("too many connections"));
  link->judged = true;
  link->setup->start(kSetupTimeoutMs);
  // The handshake is answered now; the rules are applied once the WebSocket stands (bind).
  handOver(id);
}

void FlashSocketRelay::route(quint64 id) {
  const Link* link = find(id);
  m_judge->judge({link->origin, link->pageHost, link->host, link->port},
                 [this, id](const SocketJudge::Verdict& v) {
                   if (!find(id)) return;
                   if (!v.allowed()) return refuse(id, v.verdict, v.reason);
                   connectTarget(id, *v.at);
                 });
}

void FlashSocketRelay::setLookup(network_address::Lookup lookup) { m_judge->setLookup(std::move(lookup)); }

void FlashSocketRelay::connectTarget(quint64 id, const TargetAddress::Endpoint& at) {
  Link* link = find(id);
  auto* target = new QTcpSocket(this);
  link->target = target;
  // What the WebSocket has not taken yet stays in the system's buffers, which slows the sender.
  target->setReadBufferSize(4 * kChunk);
  connect(target, &QTcpSocket::connected, this, [this, id] { targetReady(id); });
  connect(target, &QTcpSocket::bytesWritten, this, [this, id](qint64 written) {
    if (Link* link = find(id)) {
      link->budgeted -= written;
      m_budget->give(written);
    }
  });
  connect(target, &QTcpSocket::readyRead, this, [this, id] {
    if (Link* link = find(id)) pump(*link);
  });
  connect(target, &QTcpSocket::disconnected, this, [this, id] {
    if (Link* link = find(id)) {
      link->targetClosed = true;
      pump(*link);
    }
  });
  connect(target, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) {
    Link* link = find(id);
    if (!link) return;
    if (!link->targetUp) return refuse(id, QStringLiteral("failed"), link->target->errorString());
    link->targetClosed = true;
    pump(*link);
  });
  target->connectToHost(at.host, static_cast<quint16>(at.port));
}

void FlashSocketRelay::handOver(quint64 id) {
  Link* link = find(id);
  if (!link || !link->client) return;
  link->handedOver = true;
  // The WebSocket server answers the handshake, still unread in the socket.
  m_websockets->handleConnection(link->client);
}

void FlashSocketRelay::targetReady(quint64 id) {
  Link* link = find(id);
  if (!link || !link->ws) return;
  link->target->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  link->targetUp = true;
  link->setup->stop();
  m_log.add(QStringLiteral("connected"), {}, SocketJudge::pairOf(link->host, link->port));
  link->ws->sendTextMessage(QString::fromLatin1(kOpenMark));
  if (!link->early.isEmpty()) link->target->write(std::exchange(link->early, {}));
  pump(*link);  // what the target said at once
}

void FlashSocketRelay::toTarget(quint64 id, const QByteArray& data) {
  Link* link = find(id);
  if (!link || link->targetClosed) return;
  if (!m_budget->take(data.size())) return refuse(id, QStringLiteral("closed"), QStringLiteral("memory budget"));
  link->budgeted += data.size();
  if (link->budgeted > kMaxQueued) return refuse(id, QStringLiteral("closed"), QStringLiteral("target not reading"));
  if (link->targetUp)
    link->target->write(data);
  else
    link->early += data;
}

void FlashSocketRelay::bind(QWebSocket* ws) {
  const auto it = std::find_if(m_links.cbegin(), m_links.cend(), [ws](const Link* l) {
    return l->handedOver && !l->ws && l->clientPort == ws->peerPort();
  });
  if (it == m_links.cend()) {
    ws->abort();
    ws->deleteLater();
    return;
  }
  const quint64 id = it.key();
  Link* link = *it;
  link->ws = ws;
  ws->setParent(this);
  ws->setMaxAllowedIncomingMessageSize(kMaxQueued);
  connect(ws, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray& data) { toTarget(id, data); });
  connect(ws, &QWebSocket::bytesWritten, this, [this, id] {
    if (Link* link = find(id)) pump(*link);
  });
  connect(ws, &QWebSocket::disconnected, this, [this, id] { drop(id); });
  route(id);
}

void FlashSocketRelay::pump(Link& link) {
  if (!link.ws || !link.target || !link.targetUp) return;
  while (link.target->bytesAvailable() > 0 && link.ws->bytesToWrite() < kMaxInFlight)
    link.ws->sendBinaryMessage(link.target->read(kChunk));
  if (link.targetClosed && !link.closing && link.target->bytesAvailable() == 0) {
    link.closing = true;
    link.ws->close();
  }
}

void FlashSocketRelay::refuse(quint64 id, const QString& verdict, const QString& reason) {
  Link* link = find(id);
  if (!link) return;
  note(verdict, reason, SocketJudge::pairOf(link->host, link->port), link->origin);
  if (link->client && !link->handedOver)
    link->client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // The player's socket has not opened yet (no mark): the code says why; a
  // socket that was open only closes.
  if (link->ws && !link->targetUp && !link->closing) {
    link->closing = true;
    // Not heard from any more: a close may tell its end at once, and drop() below ends the link.
    disconnect(link->ws, nullptr, this, nullptr);
    link->ws->close(static_cast<QWebSocketProtocol::CloseCode>(verdict == QLatin1String("refused") ? kRefusedCode : kFailedCode),
                    reason.left(100));
  }
  drop(id);
}

void FlashSocketRelay::note(const QString& verdict, const QString& reason, const QString& pair, const QString& origin) {
  m_log.add(verdict, reason, pair);
  // A refusal is a warning: the movie sees only a failed socket.
  if (verdict != QLatin1String("allowed") && verdict != QLatin1String("connected"))
    qWarning().noquote() << "Flash socket relay:" << m_log.lines().last() << "for"
                         << (origin.isEmpty() ? QStringLiteral("an unknown page") : origin);
}

void FlashSocketRelay::drop(quint64 id) {
  Link* link = m_links.take(id);
  if (!link) return;
  m_budget->give(link->budgeted);
  link->setup->deleteLater();
  for (QObject* o : link->sockets())
    if (o) disconnect(o, nullptr, this, nullptr);
  closeGently(link->target.data());
  if (link->ws)
    closeGently(link->ws.data());
  else if (link->client && !link->handedOver)
    closeGently(link->client.data());
  else if (link->client)
    link->client->abort();  // a handshake the WebSocket server did not take
  delete link;
}


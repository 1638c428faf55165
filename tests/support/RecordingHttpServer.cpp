/*
 * Runs a small HTTP/1.1 server for tests that records each request and answers it from a route
 * table or with a default page. onConnection gives each accepted socket its own byte buffer and
 * parse state, and a readyRead handler cuts complete requests out of that buffer: first the head,
 * then exactly Content-Length bytes of body. answer records the request, picks the reply, and
 * sends it in one of four ways: in one write, held until releaseHeld, streamed by stream, or as
 * raw bytes by sendRaw. m_requests, m_held and m_endlessAnswers are the state the tests read;
 * count and waitFor only look at m_requests.
 */
#include "support/RecordingHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <winsock2.h>
using NativeSocket = SOCKET;
#else
#include <sys/socket.h>
using NativeSocket = int;
#endif

RecordingHttpServer::RecordingHttpServer(QObject* parent) : QObject(parent) {
  // One newConnection signal can stand for several waiting sockets, which is why onConnection
  // drains them in a loop.
  connect(&m_server, &QTcpServer::newConnection, this, &RecordingHttpServer::onConnection);
}

// Port 0 lets the system pick a free port, which port() reads back; only loopback peers can
// connect.
bool RecordingHttpServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
bool RecordingHttpServer::listen(const QHostAddress& address, quint16 port) { return m_server.listen(address, port); }

void RecordingHttpServer::setRoute(const QString& path, const Reply& reply) { m_routes.insert(path, reply); }
void RecordingHttpServer::setRoute(const QString& host, const QString& path, const Reply& reply) {
  // The key is the host, one space, then the path; answer builds the same key from the Host header
  // without its port and the path without its query, so host "h" and path "/p" meet at "h /p".
  m_routes.insert(host + QLatin1Char(' ') + path, reply);
}
void RecordingHttpServer::clearRoutes() { m_routes.clear(); }

void RecordingHttpServer::onConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    // The buffer and parse state are shared pointers captured by the handler, so each socket keeps
    // its own copies for as long as the handler lives.
    auto buffer = std::make_shared<QByteArray>();
    // Set while a head has been parsed but its body has not fully arrived; empty while the next
    // head is awaited.
    auto pending = std::make_shared<std::optional<std::pair<Request, qsizetype>>>();  // head read, body length
    // The readyRead connection has the socket as sender, so it goes away when deleteLater destroys
    // the socket.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, pending] {
      buffer->append(socket->readAll());
      // Every request in what came, a second one behind the first included:
      // what reaches the server is what the tests judge.
      QList<Request> complete;
      // Each pass either parses a head, when none is pending, or finishes a body; the loop stops
      // as soon as the buffer runs short of either.
      for (;;) {
        if (!*pending) {
          // A head ends at the first blank line; until that arrives nothing is parsed.
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) break;
          // Lines are split on LF alone; trimmed() below removes the CR left at each line's end.
          const QList<QByteArray> lines = buffer->left(end).split('\n');
          // Dropping the four end bytes leaves the buffer at the first byte of the body.
          buffer->remove(0, end + 4);
          // A request line such as "GET /a?b HTTP/1.1" gives method "GET" and path "/a?b"; value()
          // yields an empty array when a part is missing.
          const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
          Request req;
          req.method = QString::fromLatin1(first.value(0));
          req.path = QString::fromLatin1(first.value(1));
          qsizetype length = 0;
          for (const QByteArray& line : lines.mid(1)) {
            // Every line after the request line is kept, including lines without a colon.
            req.headerLines << line.trimmed();
            const qsizetype colon = line.indexOf(':');
            // No colon (-1) or an empty name (0): the line is only kept in headerLines.
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "host") {
              QString host = QString::fromLatin1(value);
              const qsizetype portColon = host.lastIndexOf(QLatin1Char(':'));
              // The port is cut at the last colon unless the value ends in ']': "h:8080" gives
              // "h", "[::1]" stays whole, and "[::1]:80" gives "[::1]".
              if (portColon > 0 && !host.endsWith(QLatin1Char(']'))) host = host.left(portColon);
              req.host = host;
            } else if (name == "cookie") {
              req.cookie = QString::fromLatin1(value);
            } else if (name == "content-length") {
              // toLongLong gives 0 for text that is not a number, so such a request is taken as
              // having no body.
              length = value.toLongLong();
            } else if (name == "content-type") {
              req.contentType = value;
            } else if (name == "referer") {
              req.referer = value;
            }
          }
          *pending = std::make_pair(req, length);
        }
        // The body is incomplete: the pending head is kept for the next readyRead.
        if (buffer->size() < (*pending)->second) break;
        Request req = (*pending)->first;
        req.body = buffer->left((*pending)->second);
        // Only the declared length is taken; any bytes after it stay in the buffer as the start of
        // the next request.
        buffer->remove(0, (*pending)->second);
        pending->reset();
        complete << req;
      }
      // Without a complete request nothing is answered yet.
      if (complete.isEmpty()) return;
      // The first is answered; one smuggled behind it is recorded all the same.
      for (const Request& req : complete.mid(1)) {
        m_requests.append(req);
        emit requestSeen(req);
      }
      // Only the first request is answered. Most replies close the connection afterwards.
      answer(socket, complete.first());
    });
  }
}

void RecordingHttpServer::answer(QTcpSocket* socket, Request req) {
  // The request is recorded before a reply is chosen, so it is counted even if its reply never
  // finishes.
  m_requests.append(req);
  Reply reply;
  // The query is ignored for the lookup: "/a?x=1" finds the route for "/a".
  const QString pathOnly = req.path.section(QLatin1Char('?'), 0, 0);
  const QString hostKey = req.host + QLatin1Char(' ') + pathOnly;
  // A host-specific route is tried before the route for any host.
  if (m_routes.contains(hostKey)) {
    reply = m_routes.value(hostKey);
  } else if (m_routes.contains(pathOnly)) {
    reply = m_routes.value(pathOnly);
  } else if (pathOnly == QLatin1String("/favicon.ico") || pathOnly == QLatin1String("/crossdomain.xml")) {
    reply.status = 404;
  } else {
    // Both values go into a single arg() call, so a '%' inside the host is not substituted again.
    // For example, host "h" and path "/p" give the title "h/p".
    reply.body = QStringLiteral("<!DOCTYPE html><html><head><title>%1%2</title></head><body>%1%2</body></html>")
                     .arg(req.host, req.path.toHtmlEscaped())
                     .toUtf8();
  }
  // Raw and endless replies skip the status line and headers built below.
  if (!reply.raw.isEmpty() || !reply.endless.isEmpty()) {
    emit requestSeen(req);
    sendRaw(socket, reply);
    return;
  }
  // For example, a 10-byte body with generatedSize 1000 declares 1000 bytes, and stream writes the
  // remaining 990 as filler.
  const qint64 size = std::max<qint64>(reply.generatedSize, reply.body.size());
  // Only status 200 is labelled "OK"; every other status gets " Not Found" as its text.
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Not Found") +
                    "\r\nContent-Type: " + reply.contentType +
                    (reply.sendLength ? "\r\nContent-Length: " + QByteArray::number(size) : QByteArray()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n";
  for (const QByteArray& extra : reply.extraHeaders) head += extra + "\r\n";
  head += "\r\n";
  emit requestSeen(req);
  // The head goes out now. The body waits in m_held next to a QPointer, which becomes null if the
  // socket is deleted first. m_mostHeld keeps the peak of connected held answers.
  if (reply.held) {
    socket->write(head);
    m_held.append({QPointer<QTcpSocket>(socket), reply.body});
    m_mostHeld = std::max(m_mostHeld, heldAnswers());
    return;
  }
  // stream closes the connection itself once the whole body has been written.
  if (reply.generatedSize > 0 || reply.dripMs > 0) {
    socket->write(head);
    stream(socket, reply);
    return;
  }
  socket->write(head + reply.body);
  // disconnectFromHost closes only after the bytes already written have been sent.
  socket->disconnectFromHost();
}

int RecordingHttpServer::heldAnswers() const {
  // Entries whose socket is gone or no longer connected are not counted, but they stay in m_held
  // until releaseHeld passes over them.
  return int(std::count_if(m_held.cbegin(), m_held.cend(), [](const auto& h) {
    return h.first && h.first->state() == QAbstractSocket::ConnectedState;
  }));
}

void RecordingHttpServer::releaseHeld(int n) {
  // The oldest entries go first. Dead entries are removed without using up n, so releaseHeld(1)
  // with a dead first entry releases the second. An n of 0 or less does nothing.
  while (n > 0 && !m_held.isEmpty()) {
    const auto [socket, body] = m_held.takeFirst();
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;  // its peer gave up
    socket->write(body);
    socket->disconnectFromHost();
    --n;
  }
}

void RecordingHttpServer::stream(QTcpSocket* socket, const Reply& reply) {
  const qint64 size = std::max<qint64>(reply.generatedSize, reply.body.size());
  // The count of body bytes produced so far, shared by piece and the two senders below.
  auto sent = std::make_shared<qint64>(0);
  // The next piece: the body's own bytes, then filler.
  const auto piece = [reply, sent, size](qint64 most) {
    QByteArray out;
    const qint64 n = std::min(most, size - *sent);
    if (*sent < reply.body.size()) out = reply.body.mid(*sent, n);
    out += QByteArray(n - out.size(), 'x');
    *sent += n;
    return out;
  };
  if (reply.dripMs > 0) {
    // The timer is a child of the socket, so it is destroyed with the socket.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket, timer, piece, sent, size] {
      // The timer stops once the whole size has been sent or the peer has gone, and the connection
      // is then closed.
      if (*sent >= size || socket->state() != QAbstractSocket::ConnectedState) {
        timer->stop();
        socket->disconnectFromHost();
        return;
      }
      socket->write(piece(1));
    });
    timer->start(reply.dripMs);
    return;
  }
  // A large body goes as the peer takes it, never held whole.
  constexpr qint64 kChunk = 256 * 1024;
  const auto more = [socket, piece, sent, size] {
    if (socket->bytesToWrite() > kChunk) return;
    if (*sent >= size) {
      // The connection closes only once the last chunk has left the write buffer; the next
      // bytesWritten call finds the buffer empty.
      if (socket->bytesToWrite() == 0) socket->disconnectFromHost();
      return;
    }
    socket->write(piece(kChunk));
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, more);
  // The first call starts the writing; after that, each bytesWritten signal asks for more.
  more();
}

void RecordingHttpServer::sendRaw(QTcpSocket* socket, const Reply& reply) {
  socket->write(reply.raw);
  if (!reply.endless.isEmpty()) {
    // The ended flag lets end() lower the counter exactly once, although both a disconnect and a
    // later timer tick can call it.
    ++m_endlessAnswers;
    auto* timer = new QTimer(socket);
    auto ended = std::make_shared<bool>(false);
    const auto end = [this, timer, ended] {
      if (*ended) return;
      *ended = true;
      timer->stop();
      --m_endlessAnswers;
    };
    // The timer is the context object, and it is a child of the socket, so this connection ends
    // with them.
    connect(socket, &QTcpSocket::disconnected, timer, end);
    connect(timer, &QTimer::timeout, socket, [socket, piece = reply.endless, end] {
      // A tick after the peer has gone ends the answer even if the disconnected signal has not
      // arrived yet.
      if (socket->state() != QAbstractSocket::ConnectedState) return end();
      socket->write(piece);
    });
    timer->start(reply.endlessMs);
    return;
  }
  // afterRaw is only looked at when there is no endless piece.
  switch (reply.afterRaw) {
    case Reply::AfterRaw::Close:
      socket->disconnectFromHost();
      break;
    case Reply::AfterRaw::KeepOpen:
      // The connection stays open until the peer closes it.
      break;
    case Reply::AfterRaw::Reset:
      // A moment later, so that the peer has read what went before: a close
      // with a zero linger time drops the connection with a reset, not a FIN.
      QTimer::singleShot(100, socket, [socket] {
        // flush hands Qt's buffered bytes to the system before abort would discard them.
        socket->flush();
        // The linger option is switched on with a time of zero seconds.
        const linger now{1, 0};
        ::setsockopt(static_cast<NativeSocket>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now),
                     sizeof now);
        socket->abort();
      });
      break;
  }
}

// Linear scan over every recorded request, including those smuggled in behind an answered one.
int RecordingHttpServer::count(const std::function<bool(const Request&)>& match) const {
  int n = 0;
  for (const Request& r : m_requests)
    if (match(r)) ++n;
  return n;
}

bool RecordingHttpServer::waitFor(const std::function<bool(const Request&)>& match, int timeoutMs) {
  // A negative timeout never expires, so the call then waits until a request matches.
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (count(match) > 0) return true;
    QEventLoop loop;
    // Each 20 ms slice runs the event loop, so sockets keep being read and answered while the test
    // waits.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // One last check after the deadline, so a request that arrived in the last slice still counts.
  return count(match) > 0;
}

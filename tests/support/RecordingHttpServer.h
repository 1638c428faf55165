#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A small web server on 127.0.0.1 (or an address given) that records the
// Host header and path of every request. The GUI tests map every host name
// onto it, so a test sees exactly which address the program opened.
class RecordingHttpServer : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QString method;
    QString host;  // Host header without the port
    QString path;  // path and query as sent
    QString cookie;  // the Cookie header, empty when none was sent
    QByteArray body;  // as sent (Content-Length bytes)
    QByteArray contentType;
    QByteArray referer;
    QList<QByteArray> headerLines;  // every header line as it came, "Name: value"
  };
  struct Reply {
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    int status = 200;
    QList<QByteArray> extraHeaders;  // whole lines, e.g. "Set-Cookie: a=1"
    // A large body made as it is sent: `body` first, then filler up to this size.
    qint64 generatedSize = 0;
    bool sendLength = true;  // false: no Content-Length, the body ends with the connection
    int dripMs = 0;          // > 0: the body goes one byte at a time, this far apart
    // The head goes at once, the body only at releaseHeld(): an answer under
    // way for as long as the test wants, however slow the machine.
    bool held = false;
    // A hostile answer: when `raw` or `endless` is set, `raw` goes as it is
    // instead of the status line, headers and body made from the fields above.
    QByteArray raw;
    // Then this piece again every `endlessMs`, for as long as the peer stays
    // connected: only the program can end such an answer.
    QByteArray endless;
    int endlessMs = 10;
    // What follows `raw` when nothing is endless.
    enum class AfterRaw { Close, Reset, KeepOpen };
    AfterRaw afterRaw = AfterRaw::Close;
  };

  explicit RecordingHttpServer(QObject* parent = nullptr);
  bool listen();
  // On one address and port: a second server where a name may be sent next.
  bool listen(const QHostAddress& address, quint16 port);
  quint16 port() const { return m_server.serverPort(); }

  // Reply for a path on any host; unknown paths get a small page naming host and path.
  void setRoute(const QString& path, const Reply& reply);
  // Reply for a path on one host only; it wins over a route for any host.
  void setRoute(const QString& host, const QString& path, const Reply& reply);
  void clearRoutes();

  QList<Request> requests() const { return m_requests; }
  void clearRequests() { m_requests.clear(); }
  // Runs the event loop until a request matches, or the timeout passes.
  bool waitFor(const std::function<bool(const Request&)>& match, int timeoutMs = 15000);
  int count(const std::function<bool(const Request&)>& match) const;
  // Endless answers still being written: each ends only when its peer hangs up.
  int endlessAnswers() const { return m_endlessAnswers; }
  // Held answers (Reply::held) waiting for their body, the most there were
  // at once, and the release of the oldest `n` of them (their bodies go).
  int heldAnswers() const;
  int mostHeldAnswers() const { return m_mostHeld; }
  void releaseHeld(int n);

 signals:
  void requestSeen(const RecordingHttpServer::Request& request);

 private:
  void onConnection();
  QTcpServer m_server;
  QHash<QString, Reply> m_routes;      // by path, or by "host path"
  void answer(QTcpSocket* socket, Request req);
  void stream(QTcpSocket* socket, const Reply& reply);
  void sendRaw(QTcpSocket* socket, const Reply& reply);
  QList<Request> m_requests;
  int m_endlessAnswers = 0;
  QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;  // socket, body to send
  int m_mostHeld = 0;
};

// The server of the GUI test main; all hosts resolve to it.
RecordingHttpServer& testServer();

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

class QSocketNotifier;

// HTTP/1.1 exchanges of the Flash bridge, run by libcurl from the Qt event
// loop through its multi-socket interface. Every transfer has its own
// connection state and its own limits, so no answer, however hostile, holds
// up another: the header block and each line in it are bounded, a time limit
// and an idle limit end the connection (not only the request), and an answer
// that breaks after its status line is a failure, never a short success.
// The connection goes only to the address the caller names, which is the
// one its rules judged; curl neither resolves the request's name nor uses a
// proxy from the environment.
class HttpTransfers : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QByteArray method = "GET";  // GET, POST or HEAD
    QUrl url;                   // the Host header and the TLS name come from it
    QString connectHost;        // where the connection goes (a literal address, or a rule's host)
    int connectPort = -1;
    QList<QByteArray> headers;  // whole "Name: value" lines, already checked by the caller
    QByteArray body;            // a POST's
    qint64 maxBody = 0;         // the largest answer body kept
    int totalMs = 0;            // the whole transfer
    int idleMs = 0;             // the longest time without a byte of the body
    // Asked once the first kMagicLength bytes of a successful answer are in
    // (or at its end when shorter); false ends the transfer as Refused.
    std::function<bool(const QByteArray&)> keep;
  };
  struct Response {
    enum class Outcome { Complete, Failed, TooLarge, TimeLimit, Refused };
    Outcome outcome = Outcome::Failed;
    QString error;  // why, when not Complete
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;  // the final response's, names in lower case
    QByteArray body;                                   // a 2xx answer's only
    qint64 received = 0;  // body bytes kept before the end, also when cut off (the body is then empty)

    QByteArray header(const QByteArray& lowerName) const;
    QList<QByteArray> headerValues(const QByteArray& lowerName) const;
  };
  using Done = std::function<void(Response&)>;

  static constexpr qsizetype kMagicLength = 8;
  // A browser refuses a response header block over 256 KiB; 1xx blocks count too.
  static constexpr qsizetype kMaxHeaderBytes = 256 * 1024;

  explicit HttpTransfers(QObject* parent = nullptr);
  ~HttpTransfers() override;

  // Starts at once; `done` is called once, later, from the event loop,
  // unless the transfer is cancelled first.
  quint64 start(const Request& request, Done done);
  void cancel(quint64 id);
  int running() const { return static_cast<int>(m_transfers.size()); }

 private:
  struct Transfer;
  struct Watch;
  friend struct HttpTransfersCallbacks;
  void watch(int socket, int what);
  void act(int socket, int events);
  void collect();
  void finish(Transfer* transfer, int code);

  void* m_multi = nullptr;
  QTimer m_timer;
  QHash<int, Watch*> m_watches;  // by socket
  QHash<quint64, Transfer*> m_transfers;
  quint64 m_nextId = 1;
};

#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include "web/flash/HttpExchange.h"

class QSocketNotifier;

// HTTP/1.1 exchanges of the Flash bridge, run by libcurl from the Qt event
// loop through its multi-socket interface. Every transfer has its own
// connection state and its own limits, so no answer, however hostile, holds
// up another: the header block and each line in it are bounded, a time limit
// and an idle limit end the connection (not only the request), and an answer
// that breaks after its status line is a failure, never a short success.
// The connection goes only to the address the caller names, which is the
// one its rules judged; curl neither resolves the request's name nor uses a
// proxy from the environment. Built into the module libmorvane_http.so only.
class CurlHttpEngine : public QObject, public HttpEngine {
 public:
  CurlHttpEngine();
  ~CurlHttpEngine() override;

  quint64 start(const HttpRequest& request, Done done) override;
  void cancel(quint64 id) override;
  int running() const override { return static_cast<int>(m_transfers.size()); }

 private:
  struct Transfer;
  struct Watch;
  friend struct CurlCallbacks;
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

#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include "web/flash/HttpExchange.h"

// The Flash bridge's HTTP transfers, run by the engine of the HTTP module
// (libmorvane_http.so, see HttpExchange.h) on a thread of their own: what
// servers send (gzip included) is read and decoded there, never on the
// thread of the windows and the aids' timers. The module is loaded at the
// first transfer: beside the executable in a build folder, from the
// program's private library folder when installed, or from where
// $MORVANE_HTTP_MODULE names it. Where the module cannot be loaded, the
// transfer fails with the reason, through the event loop as any failure
// comes, the program runs on, and the next transfer tries the module again.
class HttpTransfers : public QObject {
 public:
  using Request = HttpRequest;
  using Response = HttpResponse;
  using Done = HttpEngine::Done;

  explicit HttpTransfers(QObject* parent = nullptr);
  ~HttpTransfers() override;

  // Starts at once; `done` is called once, later, from this object's event
  // loop, unless the transfer is cancelled first.
  quint64 start(const Request& request, Done done);
  void cancel(quint64 id);
  int running() const { return static_cast<int>(m_done.size()); }

 private:
  class Worker;
  void answer(quint64 id, HttpResponse& response);

  QThread m_thread;
  Worker* m_worker;
  QHash<quint64, Done> m_done;  // the transfers under way, by id
  quint64 m_nextId = 1;
};

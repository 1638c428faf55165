#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

#include "web/flash/HttpExchange.h"

// The Flash bridge's HTTP transfers, run by the engine of the HTTP module
// (libmorvane_http.so, see HttpExchange.h), which is loaded at the first
// transfer: beside the executable in a build folder, from the program's
// private library folder when installed, or from where $MORVANE_HTTP_MODULE
// names it. Where the module cannot be loaded, the transfer fails with the
// reason, through the event loop as any failure comes, the program runs on,
// and the next transfer tries the module again.
class HttpTransfers : public QObject {
 public:
  using Request = HttpRequest;
  using Response = HttpResponse;
  using Done = HttpEngine::Done;

  explicit HttpTransfers(QObject* parent = nullptr);
  ~HttpTransfers() override;

  // Starts at once; `done` is called once, later, from the event loop,
  // unless the transfer is cancelled first.
  quint64 start(const Request& request, Done done);
  void cancel(quint64 id);
  int running() const;

 private:
  // The engine, loaded on first use; null with `error` set while it cannot be.
  HttpEngine* engine(QString* error);
  void fail(quint64 id, const QString& error);

  static constexpr quint64 kFailingIds = quint64(1) << 63;

  std::unique_ptr<HttpEngine> m_engine;
  QHash<quint64, Done> m_failing;  // transfers refused for want of it, answered from the event loop
  quint64 m_nextFailing = 1;
};

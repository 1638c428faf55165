#include "web/flash/HttpTransfers.h"

#include <QPointer>
#include <memory>

#include "platform/files/ShippedPath.h"

// Lives on the transfers' thread, with the engine and all its sockets.
class HttpTransfers::Worker : public QObject {
 public:
  explicit Worker(HttpTransfers* owner) : m_owner(owner) {}

  void start(quint64 id, const Request& request) {
    QString error;
    HttpEngine* e = engine(&error);
    if (!e) {
      Response response;
      response.outcome = Response::Outcome::Failed;
      response.error = error;
      return reply(id, response);
    }
    m_ids.insert(id, e->start(request, [this, id](Response& response) {
      m_ids.remove(id);
      reply(id, response);
    }));
  }
  void cancel(quint64 id) {
    const auto it = m_ids.constFind(id);
    if (it == m_ids.cend()) return;
    m_engine->cancel(*it);
    m_ids.erase(it);
  }

 private:
  // The engine, loaded on first use; null with `error` set while it cannot be.
  HttpEngine* engine(QString* error) {
    if (m_engine) return m_engine.get();
    QString why;
    const auto create = reinterpret_cast<HttpEngineFactory>(
        shipped_path::moduleFunction("MORVANE_HTTP_MODULE", QStringLiteral(MORVANE_HTTP_MODULE_FROM_BINDIR),
                                     QStringLiteral("libmorvane_http.so"), MORVANE_HTTP_ENGINE_FACTORY, &why));
    if (create)
      m_engine.reset(create());
    else
      *error = QStringLiteral("the HTTP module cannot be loaded: ") + why;
    return m_engine.get();
  }
  // To the owner's thread; dropped there when the owner is gone.
  void reply(quint64 id, Response& response) {
    QMetaObject::invokeMethod(
        m_owner, [owner = m_owner, id, response = std::move(response)]() mutable { owner->answer(id, response); },
        Qt::QueuedConnection);
  }

  HttpTransfers* m_owner;
  std::unique_ptr<HttpEngine> m_engine;
  QHash<quint64, quint64> m_ids;  // ours -> the engine's
};

HttpTransfers::HttpTransfers(QObject* parent) : QObject(parent), m_worker(new Worker(this)) {
  m_thread.setObjectName(QStringLiteral("Flash network"));
  m_worker->moveToThread(&m_thread);
  m_thread.start();
}

// The engine's objects go on their thread; the module itself stays loaded.
HttpTransfers::~HttpTransfers() {
  // Waited for, so the engine closes its connections before the thread ends.
  QMetaObject::invokeMethod(m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
  m_thread.quit();
  m_thread.wait();
}

quint64 HttpTransfers::start(const Request& request, Done done) {
  const quint64 id = m_nextId++;
  m_done.insert(id, std::move(done));
  QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, request] { worker->start(id, request); }, Qt::QueuedConnection);
  return id;
}

void HttpTransfers::cancel(quint64 id) {
  if (m_done.remove(id) == 0) return;
  QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->cancel(id); }, Qt::QueuedConnection);
}

void HttpTransfers::answer(quint64 id, HttpResponse& response) {
  const Done done = m_done.take(id);
  if (done) done(response);  // none when cancelled meanwhile
}

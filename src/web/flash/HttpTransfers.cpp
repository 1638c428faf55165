#include "web/flash/HttpTransfers.h"

#include <QTimer>

#include "platform/files/ShippedPath.h"

HttpTransfers::HttpTransfers(QObject* parent) : QObject(parent) {}

// The engine's objects go before this one; the module itself stays loaded.
HttpTransfers::~HttpTransfers() = default;

HttpEngine* HttpTransfers::engine(QString* error) {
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

quint64 HttpTransfers::start(const Request& request, Done done) {
  QString error;
  if (HttpEngine* e = engine(&error)) return e->start(request, std::move(done));
  // Of their own range, so that no id of the engine, once it loads, is one of these.
  const quint64 id = kFailingIds | m_nextFailing++;
  m_failing.insert(id, std::move(done));
  QTimer::singleShot(0, this, [this, id, error] { fail(id, error); });
  return id;
}

void HttpTransfers::fail(quint64 id, const QString& error) {
  const Done done = m_failing.take(id);
  if (!done) return;  // cancelled meanwhile
  Response response;
  response.outcome = Response::Outcome::Failed;
  response.error = error;
  done(response);
}

void HttpTransfers::cancel(quint64 id) {
  if (m_failing.remove(id) == 0 && m_engine) m_engine->cancel(id);
}

int HttpTransfers::running() const { return (m_engine ? m_engine->running() : 0) + static_cast<int>(m_failing.size()); }

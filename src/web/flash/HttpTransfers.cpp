#include "web/flash/HttpTransfers.h"

#include <QLibrary>
#include <QTimer>

#include "platform/files/ShippedPath.h"

HttpTransfers::HttpTransfers(QObject* parent) : QObject(parent) {}

// The engine's objects go before this one; the module itself stays loaded.
HttpTransfers::~HttpTransfers() = default;

HttpEngine* HttpTransfers::engine() {
  if (m_engine) return m_engine.get();
  const QString path = shipped_path::locate("MORVANE_HTTP_MODULE", QStringLiteral(MORVANE_HTTP_MODULE_FROM_BINDIR),
                                            QStringLiteral("libmorvane_http.so"));
  // Loaded once per process and never unloaded: later bridges share it.
  QLibrary module(path);
  const auto create = reinterpret_cast<HttpEngineFactory>(module.resolve(MORVANE_HTTP_ENGINE_FACTORY));
  if (create)
    m_engine.reset(create());
  else
    m_loadError = QStringLiteral("the HTTP module cannot be loaded: ") + module.errorString();
  return m_engine.get();
}

quint64 HttpTransfers::start(const Request& request, Done done) {
  if (HttpEngine* e = engine()) return e->start(request, std::move(done));
  // Of their own range, so that no id of the engine, once it loads, is one of these.
  const quint64 id = kFailingIds | m_nextFailing++;
  m_failing.insert(id, std::move(done));
  QTimer::singleShot(0, this, [this, id] { fail(id); });
  return id;
}

void HttpTransfers::fail(quint64 id) {
  const Done done = m_failing.take(id);
  if (!done) return;  // cancelled meanwhile
  Response response;
  response.outcome = Response::Outcome::Failed;
  response.error = m_loadError;
  done(response);
}

void HttpTransfers::cancel(quint64 id) {
  if (m_failing.remove(id) == 0 && m_engine) m_engine->cancel(id);
}

int HttpTransfers::running() const { return (m_engine ? m_engine->running() : 0) + static_cast<int>(m_failing.size()); }

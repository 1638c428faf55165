#include "web/flash/PlayerSchemeHandler.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashSocketRelay.h"

PlayerSchemeHandler::PlayerSchemeHandler(FlashPlayerFiles files, QWebEngineCookieStore* cookies, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_files(std::move(files)), m_bridge(std::make_unique<FlashNetworkBridge>(cookies)) {}

PlayerSchemeHandler::~PlayerSchemeHandler() = default;

void PlayerSchemeHandler::registerScheme() {
  QWebEngineUrlScheme scheme(FlashPlayerFiles::scheme());
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so https pages may load it; CORS-enabled, so the WebAssembly can
  // be fetched from a page's origin; outside the page's content policy,
  // which knows nothing of our scheme.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void PlayerSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() == FlashPlayerFiles::netHost() && url.path() == FlashPlayerFiles::netPath() && job->requestMethod() == "GET") {
    m_bridge->handle(job);
    return;
  }
  if (url.host() == FlashPlayerFiles::moviesHost() && url.path() == FlashPlayerFiles::moviesPath() && job->requestMethod() == "GET") {
    auto* script = new QBuffer(job);
    if (m_moviesScript.isEmpty()) {
      // The relay listens from the first page that has a movie: a session
      // without Flash content opens no port.
      m_relay = std::make_unique<FlashSocketRelay>(HostResolverRules::fromEnvironment());
      m_moviesScript = FlashPlayerFiles::moviesScript(m_relay->start() ? m_relay->proxyBase() : QString());
    }
    script->setData(m_moviesScript);
    script->open(QIODevice::ReadOnly);
    m_served << QStringLiteral("movies.js");
    job->reply(FlashPlayerFiles::mimeType(FlashPlayerFiles::moviesPath()), script);
    return;
  }
  const QString local = url.host() == FlashPlayerFiles::host() && job->requestMethod() == "GET"
                            ? m_files.localFileFor(url.path(QUrl::FullyDecoded))
                            : QString();
  if (local.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* file = new QFile(local, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const QString name = QFileInfo(local).fileName();
  m_served << name;
  job->reply(FlashPlayerFiles::mimeType(name), file);
}

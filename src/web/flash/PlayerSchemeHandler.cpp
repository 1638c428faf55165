#include "web/flash/PlayerSchemeHandler.h"

#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "web/flash/FlashPlayerFiles.h"

PlayerSchemeHandler::PlayerSchemeHandler(Serve serve, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_serve(std::move(serve)) {}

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
  if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  m_serve(job);
}

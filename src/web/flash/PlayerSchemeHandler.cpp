#include "web/flash/PlayerSchemeHandler.h"

#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashPlayer.h"
#include "web/flash/FlashPlayerFiles.h"

PlayerSchemeHandler::PlayerSchemeHandler(FlashPlayer& player, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), m_player(player) {}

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
  // Nothing here changes anything on a server or in the program by its method: only GET.
  if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  const QUrl url = job->requestUrl();
  const QString host = url.host();
  if (host == FlashPlayerFiles::host()) return m_player.serveFile(job);
  if (host == FlashPlayerFiles::moviesHost() && url.path() == FlashPlayerFiles::moviesPath())
    return m_player.serveMoviesScript(job);
  if (host != FlashPlayerFiles::netHost()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  // The network is used in a page's name, with its rights: only a page of the web may ask.
  const QString initiator = job->initiator().scheme();
  if (initiator != QLatin1String("http") && initiator != QLatin1String("https"))
    return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  if (url.path() == FlashPlayerFiles::netPath()) return m_player.bridge()->handle(job, m_player.shareOf(job));
  if (url.path() == FlashPlayerFiles::relayPath()) return m_player.answerRelay(job);
  if (url.path() == FlashPlayerFiles::mayConnectPath()) return m_player.answerMayConnect(job);
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

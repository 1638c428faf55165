/*
 * Blocks every request to the player's network host except XMLHttpRequest and fetch, reporting
 * each blocked URL through the optional callback.
 */
#include "web/flash/PlayerRequestFilter.h"

#include "web/flash/FlashPlayerFiles.h"

PlayerRequestFilter::PlayerRequestFilter(std::function<void(const QUrl&)> blocked, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_blocked(std::move(blocked)) {}

void PlayerRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  // Other schemes and hosts are not checked.
  if (url.scheme().toLatin1() != FlashPlayerFiles::scheme() || url.host() != FlashPlayerFiles::netHost()) return;
  // The engine names XMLHttpRequest and fetch alike.
  if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr) return;
  info.block(true);
  // The request is blocked whether or not a callback was given.
  if (m_blocked) m_blocked(url);
}

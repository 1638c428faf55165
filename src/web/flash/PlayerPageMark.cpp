/*
 * Sets the page's mark as a header on its requests to the player's network host, replacing any
 * value the page set under that name.
 */
#include "web/flash/PlayerPageMark.h"

#include "web/flash/FlashPlayerFiles.h"
#include "web/flash/PageMarks.h"

PlayerPageMark::PlayerPageMark(QByteArray mark, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), m_mark(std::move(mark)) {}

void PlayerPageMark::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  // Requests to any other scheme or host go out untouched.
  if (url.scheme().toLatin1() != FlashPlayerFiles::scheme() || url.host() != FlashPlayerFiles::netHost()) return;
  info.setHttpHeader(PageMarks::kHeader, m_mark);
}

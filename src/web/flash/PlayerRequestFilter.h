#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <functional>

// Lets only a script's requests (XMLHttpRequest, fetch) reach the player's
// network routes: an image, a prefetch, a style sheet, a frame or a
// navigation pointed there is blocked before anything is sent. So a page
// that carries only injected markup (no script of its own) cannot make the
// program send anything in its name. The scheme handler cannot tell what
// kind of request it serves; the browser's interceptor can.
class PlayerRequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  // `blocked` hears of each request blocked.
  explicit PlayerRequestFilter(std::function<void(const QUrl&)> blocked, QObject* parent = nullptr);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::function<void(const QUrl&)> m_blocked;
};

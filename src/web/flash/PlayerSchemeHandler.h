#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <functional>

// The player's scheme: takes only GET (nothing it serves changes anything
// by its method) and hands every request to the one who serves the scheme
// (FlashPlayer::route). What kind of request it was (script or not) the
// request filter checked before the request got here.
class PlayerSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using Serve = std::function<void(QWebEngineUrlRequestJob*)>;
  explicit PlayerSchemeHandler(Serve serve, QObject* parent = nullptr);

  // Must run before the application object exists.
  static void registerScheme();

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  Serve m_serve;
};

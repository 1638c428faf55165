#pragma once

#include <QWebEngineUrlSchemeHandler>

class FlashPlayer;

// The player's scheme: routes each request to its handler in FlashPlayer
// (the player's files, the movie script, the bridge, the socket questions)
// after checking what every route shares: a GET, and for the network routes
// a page of the web that asked (its origin names whose rights are used).
// What kind of request it was (script or not) the request filter checked
// before the request got here.
class PlayerSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit PlayerSchemeHandler(FlashPlayer& player, QObject* parent = nullptr);

  // Must run before the application object exists.
  static void registerScheme();

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  FlashPlayer& m_player;
};

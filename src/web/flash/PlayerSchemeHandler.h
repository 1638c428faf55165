#pragma once

#include <QStringList>
#include <QWebEngineUrlSchemeHandler>
#include <memory>

#include "web/flash/FlashPlayerFiles.h"

class FlashNetworkBridge;
class FlashSocketRelay;
class QWebEngineCookieStore;

// Serves the Flash player's files to pages, and nothing else from the disk;
// hands the movies' requests to other hosts to the network bridge, and
// gives the movie script of pages with Flash content the address of the
// movies' socket relay (started with the first such page).
class PlayerSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  PlayerSchemeHandler(FlashPlayerFiles files, QWebEngineCookieStore* cookies, QObject* parent = nullptr);
  ~PlayerSchemeHandler() override;

  // Must run before the application object exists.
  static void registerScheme();

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Names served so far, in order: what pages actually fetched.
  QStringList served() const { return m_served; }
  FlashNetworkBridge* bridge() const { return m_bridge.get(); }
  // Null until a page held Flash content.
  FlashSocketRelay* socketRelay() const { return m_relay.get(); }

 private:
  FlashPlayerFiles m_files;
  std::unique_ptr<FlashNetworkBridge> m_bridge;
  std::unique_ptr<FlashSocketRelay> m_relay;
  QByteArray m_moviesScript;
  QStringList m_served;
};

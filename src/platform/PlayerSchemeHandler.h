#pragma once

#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

#include "platform/FlashPlayerFiles.h"

// Serves the Flash player's files to pages, and nothing else from the disk.
class PlayerSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit PlayerSchemeHandler(FlashPlayerFiles files, QObject* parent = nullptr);

  // Must run before the application object exists.
  static void registerScheme();

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // Names served so far, in order: what pages actually fetched.
  QStringList served() const { return m_served; }

 private:
  FlashPlayerFiles m_files;
  QStringList m_served;
};

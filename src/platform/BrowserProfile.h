#pragma once

#include <QString>
#include <memory>

class QLockFile;
class QWebEngineProfile;
class PlayerSchemeHandler;

// The browser profile of a run, shared by every browser in it: a
// persistent profile under the user's data folder (cookies, disk cache, local
// storage kept across restarts) with the page scripts every browser needs.
// When the folder cannot be used, or another running copy of the program
// holds it, the profile is off-the-record and `problem()` says why.
class BrowserProfile {
 public:
  // Needs the application object. Delete it after the last browser is gone:
  // that writes its stores out.
  BrowserProfile();
  ~BrowserProfile();
  BrowserProfile(const BrowserProfile&) = delete;
  BrowserProfile& operator=(const BrowserProfile&) = delete;

  QWebEngineProfile* profile() const { return profile_; }
  bool persistent() const { return persistent_; }
  // The storage folder (also when it could not be used).
  QString storageFolder() const { return storageFolder_; }
  QString cacheFolder() const { return cacheFolder_; }
  // Why the profile is off-the-record, "<folder>：<reason>"; empty when persistent.
  QString problem() const { return problem_; }

  PlayerSchemeHandler* playerHandler() const { return playerHandler_; }
  bool playerUsable() const { return playerUsable_; }
  QString playerFolder() const { return playerFolder_; }
  QString playerError() const { return playerError_; }
  // Console prefix with which the frame script reports a completed document.
  static QString frameCompleteToken();
  // Console prefix of the probe that finds Flash content when the player is missing.
  static QString missingPlayerToken();
  // Tells the user once per process that the player's files are missing.
  void reportMissingPlayer();

 private:
  void openStorage();
  void installScripts();

  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<QLockFile> lock_;
  bool persistent_ = false;
  QString storageFolder_;
  QString cacheFolder_;
  QString problem_;
  PlayerSchemeHandler* playerHandler_ = nullptr;
  bool playerUsable_ = false;
  QString playerFolder_;
  QString playerError_;
};

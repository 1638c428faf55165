#pragma once

#include <QList>
#include <QWebEngineScript>
#include <QString>
#include <memory>

class QLockFile;
class QWebEnginePage;
class QWebEngineProfile;
class DownloadKeeper;
class FlashPlayer;
class PlayerRequestFilter;

// The browser profile of a run, shared by every browser in it: a
// persistent profile under the user's data folder (cookies, disk cache, local
// storage kept across restarts) with the page scripts every browser needs.
// When the folder cannot be used, or another running copy of the program
// holds it, the profile is off-the-record and `problem()` says why.
class BrowserProfile {
 public:
  // Needs the application object. Delete it after the last browser is gone:
  // that writes its stores out. `account`: 0 for the shared store of the
  // default windows, 1..3 for a stored account's own store beside it.
  explicit BrowserProfile(int account = 0);
  ~BrowserProfile();
  BrowserProfile(const BrowserProfile&) = delete;
  BrowserProfile& operator=(const BrowserProfile&) = delete;

  QWebEngineProfile* profile() const { return m_profile; }
  bool persistent() const { return m_persistent; }
  // The storage folder (also when it could not be used).
  QString storageFolder() const { return m_storageFolder; }
  QString cacheFolder() const { return m_cacheFolder; }
  // The storage folder a profile of this user takes (needs the application's name).
  static QString defaultStorageFolder();
  // The same, made now (owner-only) when missing, for what lives beside the
  // store before the profile exists (the launch channel); empty when it cannot be made.
  static QString prepareStorageFolder();
  // The storage and cache folders of an account's store ("browser-account-N" beside "browser").
  static QString storageFolderFor(int account);
  static QString cacheFolderFor(int account);
  int account() const { return m_account; }
  // Why the profile is off-the-record, "<folder>：<reason>"; empty when persistent.
  QString problem() const { return m_problem; }

  // The scripts every page and frame gets. Each page holds them itself: the
  // engine hands a page's own scripts to every new page process of it, but a
  // profile's only to the first process of a renderer slot, so a page that
  // loads again after its process died would run without them.
  const QList<QWebEngineScript>& pageScripts() const { return m_pageScripts; }

  // Saves what the profile's pages download and tells the player.
  DownloadKeeper* downloads() const { return m_downloads; }

  FlashPlayer* flashPlayer() const { return m_flashPlayer; }
  // Installed on the profile as its request interceptor.
  PlayerRequestFilter* playerRequestFilter() const;
  bool playerUsable() const { return m_playerUsable; }
  QString playerFolder() const { return m_playerFolder; }
  QString playerError() const { return m_playerError; }
  // Console prefix with which the frame script reports a completed document.
  static QString frameCompleteToken();
  // Console prefix of the probe that finds Flash content when the player is missing.
  static QString missingPlayerToken();
  // Tells the user once per process that the player's files are missing.
  void reportMissingPlayer();

  // Mutes or unmutes the sound of every page of this profile, now and later
  // made. The session decides (and keeps it for the next run); the profile applies it.
  void setPagesMuted(bool muted);
  bool pagesMuted() const { return m_pagesMuted; }
  // A browser's page came or went; a new one takes the mute setting at once.
  void pageMade(QWebEnginePage* page);
  void pageGone(QWebEnginePage* page);

 private:
  void openStorage();
  void installScripts();

  int m_account = 0;
  QWebEngineProfile* m_profile = nullptr;
  std::unique_ptr<QLockFile> m_lock;
  bool m_persistent = false;
  QString m_storageFolder;
  QString m_cacheFolder;
  QString m_problem;
  FlashPlayer* m_flashPlayer = nullptr;
  bool m_playerUsable = false;
  QString m_playerFolder;
  QString m_playerError;
  QList<QWebEngineScript> m_pageScripts;
  DownloadKeeper* m_downloads = nullptr;
  QList<QWebEnginePage*> m_pages;
  bool m_pagesMuted = false;
};

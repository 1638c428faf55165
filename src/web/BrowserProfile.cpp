#include "web/BrowserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <filesystem>

#include "formats/PathText.h"
#include "platform/desktop/MessageBox.h"
#include "web/DownloadKeeper.h"
#include "web/flash/FlashPlayerFiles.h"
#include "web/flash/FlashPlayer.h"
#include "web/flash/PlayerRequestFilter.h"

namespace {

// Creates `folder` and its parents, owner-only; empty on success, else the OS's reason.
QString makeOwnerOnlyFolder(const QString& folder) {
  const std::filesystem::path path = path_text::toPath(folder);
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  return {};
}

// Reports each document's completion, frames before the page that holds them.
QWebEngineScript frameCompleteScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("morvane-frame-complete"));
  script.setInjectionPoint(QWebEngineScript::Deferred);
  script.setRunsOnSubFrames(true);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setSourceCode(QStringLiteral("(function(){ console.debug(%1 + (window.top === window ? 'top ' : 'frame ') + location.href); })();")
                           .arg(QStringLiteral("'") + BrowserProfile::frameCompleteToken() + QStringLiteral("'")));
  return script;
}

}  // namespace

BrowserProfile::BrowserProfile(int account) : m_account(account) {
  openStorage();
  installScripts();
  m_downloads = new DownloadKeeper(m_profile, m_profile);
}

BrowserProfile::~BrowserProfile() {
  delete m_profile;
  m_lock.reset();
}

namespace {
QString storeName(int account) {
  return account == 0 ? QStringLiteral("browser") : QStringLiteral("browser-account-%1").arg(account);
}
}  // namespace

QString BrowserProfile::defaultStorageFolder() { return storageFolderFor(0); }

QString BrowserProfile::prepareStorageFolder() {
  const QString folder = defaultStorageFolder();
  return makeOwnerOnlyFolder(folder).isEmpty() ? folder : QString();
}

QString BrowserProfile::storageFolderFor(int account) {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + storeName(account);
}

QString BrowserProfile::cacheFolderFor(int account) {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + storeName(account);
}

void BrowserProfile::openStorage() {
  m_storageFolder = storageFolderFor(m_account);
  m_cacheFolder = cacheFolderFor(m_account);
  QString reason = makeOwnerOnlyFolder(m_storageFolder);
  if (reason.isEmpty()) {
    // Chromium's stores are not made to be shared by two processes: the
    // second copy of the program browses off-the-record instead.
    m_lock = std::make_unique<QLockFile>(m_storageFolder + QStringLiteral("/morvane.lock"));
    m_lock->setStaleLockTime(0);  // stale only when its process is gone, however long it ran
    if (!m_lock->tryLock(0)) {
      if (m_lock->error() == QLockFile::LockFailedError) {
        reason = QStringLiteral("另一个正在运行的Morvane正在使用此文件夹，本次运行不保存登录状态");
      } else {
        QFile probe(m_storageFolder + QStringLiteral("/morvane.lock"));
        reason = probe.open(QIODevice::WriteOnly | QIODevice::Append) ? QStringLiteral("cannot lock") : probe.errorString();
      }
      m_lock.reset();
    }
  }
  if (reason.isEmpty() && makeOwnerOnlyFolder(m_cacheFolder).isEmpty()) {
    // The engine keeps each named store apart: an account's cookies never meet another's.
    m_profile = new QWebEngineProfile(m_account == 0 ? QStringLiteral("Morvane") : QStringLiteral("Morvane-account-%1").arg(m_account));
    m_profile->setPersistentStoragePath(m_storageFolder);
    m_profile->setCachePath(m_cacheFolder);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Session cookies end with the program, as in any browser.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    m_persistent = true;
    return;
  }
  if (reason.isEmpty()) reason = QStringLiteral("cannot create ") + m_cacheFolder;
  m_problem = m_storageFolder + QStringLiteral("：") + reason;
  m_profile = new QWebEngineProfile();
}

PlayerRequestFilter* BrowserProfile::playerRequestFilter() const { return m_flashPlayer->requestFilter(); }

void BrowserProfile::installScripts() {
  // Games play their sound from the start, as they did with the plug-in.
  m_profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The pages are told the program's language, whatever the desktop's.
  m_profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
  // A page's or movie's full-screen request is granted by the window that shows it.
  m_profile->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  m_pageScripts << frameCompleteScript();

  const FlashPlayerFiles files = FlashPlayerFiles::scan(FlashPlayerFiles::defaultFolder());
  m_playerFolder = files.folder();
  m_playerError = files.error();
  m_playerUsable = files.usable();
  m_flashPlayer = new FlashPlayer(files, m_profile->cookieStore(), m_persistent ? m_storageFolder : QString(), m_profile);
  m_flashPlayer->install(m_profile);

  QWebEngineScript player;
  player.setName(QStringLiteral("morvane-flash-player"));
  player.setRunsOnSubFrames(true);
  if (m_playerUsable) {
    // Before the page's own scripts, in its main world, where the player replaces the plug-in.
    player.setInjectionPoint(QWebEngineScript::DocumentCreation);
    player.setWorldId(QWebEngineScript::MainWorld);
    player.setSourceCode(FlashPlayerFiles::injectionScript());
  } else {
    player.setInjectionPoint(QWebEngineScript::DocumentReady);
    player.setWorldId(QWebEngineScript::ApplicationWorld);
    player.setSourceCode(FlashPlayerFiles::missingPlayerProbe(missingPlayerToken()));
  }
  m_pageScripts << player;
}

QString BrowserProfile::frameCompleteToken() {
  // Random per run, so a page cannot fake a completion by logging the same text.
  static const QString token =
      QStringLiteral("morvane-frame-complete-%1 ").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  return token;
}

QString BrowserProfile::missingPlayerToken() {
  // Random per run, so a page cannot raise the message by logging the same text.
  static const QString token =
      QStringLiteral("morvane-flash-missing-%1 ").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  return token;
}

void BrowserProfile::reportMissingPlayer() {
  msgbox::showOnce(QStringLiteral("flash player missing"), QStringLiteral("Morvane找不到Flash播放器文件，网页中的游戏无法显示：\n%1\n%2").arg(m_playerFolder, m_playerError));
}

void BrowserProfile::setPagesMuted(bool muted) {
  m_pagesMuted = muted;
  for (QWebEnginePage* page : std::as_const(m_pages)) page->setAudioMuted(muted);
}

void BrowserProfile::pageMade(QWebEnginePage* page) {
  m_pages << page;
  page->setAudioMuted(m_pagesMuted);
}

void BrowserProfile::pageGone(QWebEnginePage* page) { m_pages.removeAll(page); }

#include "platform/BrowserProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <filesystem>

#include "platform/FlashPlayerFiles.h"
#include "platform/MessageBox.h"
#include "platform/PlayerSchemeHandler.h"

namespace {

// Creates `folder` and its parents, owner-only; empty on success, else the OS's reason.
QString makeOwnerOnlyFolder(const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  std::filesystem::permissions(std::filesystem::path(folder.toStdString()), std::filesystem::perms::owner_all,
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

BrowserProfile::BrowserProfile() {
  openStorage();
  installScripts();
}

BrowserProfile::~BrowserProfile() {
  delete profile_;
  lock_.reset();
}

void BrowserProfile::openStorage() {
  storageFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/browser");
  cacheFolder_ = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/browser");
  QString reason = makeOwnerOnlyFolder(storageFolder_);
  if (reason.isEmpty()) {
    // Chromium's stores are not made to be shared by two processes: the
    // second copy of the program browses off-the-record instead.
    lock_ = std::make_unique<QLockFile>(storageFolder_ + QStringLiteral("/morvane.lock"));
    lock_->setStaleLockTime(0);  // stale only when its process is gone, however long it ran
    if (!lock_->tryLock(0)) {
      if (lock_->error() == QLockFile::LockFailedError) {
        reason = QStringLiteral("另一个正在运行的Morvane正在使用此文件夹，本次运行不保存登录状态");
      } else {
        QFile probe(storageFolder_ + QStringLiteral("/morvane.lock"));
        reason = probe.open(QIODevice::WriteOnly | QIODevice::Append) ? QStringLiteral("cannot lock") : probe.errorString();
      }
      lock_.reset();
    }
  }
  if (reason.isEmpty() && makeOwnerOnlyFolder(cacheFolder_).isEmpty()) {
    profile_ = new QWebEngineProfile(QStringLiteral("Morvane"));
    profile_->setPersistentStoragePath(storageFolder_);
    profile_->setCachePath(cacheFolder_);
    profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Session cookies end with the program, as in any browser.
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    persistent_ = true;
    return;
  }
  if (reason.isEmpty()) reason = QStringLiteral("cannot create ") + cacheFolder_;
  problem_ = storageFolder_ + QStringLiteral("：") + reason;
  profile_ = new QWebEngineProfile();
}

void BrowserProfile::installScripts() {
  // Games play their sound from the start, as they did with the plug-in.
  profile_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  profile_->scripts()->insert(frameCompleteScript());

  const FlashPlayerFiles files = FlashPlayerFiles::scan(FlashPlayerFiles::defaultFolder());
  playerFolder_ = files.folder();
  playerError_ = files.error();
  playerUsable_ = files.usable();
  playerHandler_ = new PlayerSchemeHandler(files, profile_);
  profile_->installUrlSchemeHandler(FlashPlayerFiles::scheme(), playerHandler_);

  QWebEngineScript player;
  player.setName(QStringLiteral("morvane-flash-player"));
  player.setRunsOnSubFrames(true);
  if (playerUsable_) {
    // Before the page's own scripts, in its main world, where the player replaces the plug-in.
    player.setInjectionPoint(QWebEngineScript::DocumentCreation);
    player.setWorldId(QWebEngineScript::MainWorld);
    player.setSourceCode(FlashPlayerFiles::injectionScript());
  } else {
    player.setInjectionPoint(QWebEngineScript::DocumentReady);
    player.setWorldId(QWebEngineScript::ApplicationWorld);
    player.setSourceCode(FlashPlayerFiles::missingPlayerProbe(missingPlayerToken()));
  }
  profile_->scripts()->insert(player);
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
  msgbox::showOnce(QStringLiteral("flash player missing"), QStringLiteral("Morvane找不到Flash播放器文件，网页中的游戏无法显示：\n%1\n%2").arg(playerFolder_, playerError_));
}

#include "startup/Form0.h"

#include <QTimer>

#include "mainwindow/Form1.h"
#include "mainwindow/ShellPreferences.h"
#include "platform/WebBrowser.h"
#include "platform/BrowserProfile.h"
#include "platform/MessageBox.h"
#include "startup/MorvanePaths.h"
#include "startup/SettingsRecord.h"
#include "startup/SettingsStore.h"
#include "startup/StartupFiles.h"
#include "tools/guanyu.h"
#include "tools/tksjb.h"
#include "tools/tksjs.h"

QPointer<Form0> Form0::instance_;

Form0::Form0() {
  setWindowTitle(QStringLiteral("Morvane启动中..."));
  resize(316, 213);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
}

Form0* Form0::instance() { return instance_.data(); }

Form0* Form0::start() {
  if (instance_) return instance_;
  instance_ = new Form0();
  instance_->Form_Load();
  return instance_;
}

void Form0::unload() {
  if (instance_) {
    Form0* form = instance_.data();
    instance_.clear();
    form->deleteLater();
  }
}

void Form0::Form_Load() {
  problems_.clear();
  runSequence();
  reportProblems(problems_);
}

void Form0::reportProblems(const QStringList& problems) {
  static QStringList pending;
  // Each problem is told once per process: a further window (a page's pop-up
  // included) meeting the same unwritable drive says nothing new.
  static QStringList told;
  const bool scheduled = !pending.isEmpty();
  for (const QString& p : problems) {
    if (told.contains(p)) continue;
    told << p;
    pending << p;
  }
  if (pending.isEmpty()) return;
  if (scheduled) return;
  // Shown once the start has finished, so the main window is already up.
  QTimer::singleShot(0, [] {
    const QString text = QStringLiteral("Morvane无法创建或写入以下文件夹或文件，将使用默认设置继续运行：\n") +
                         pending.join(QLatin1Char('\n'));
    pending.clear();
    msgbox::show(text);
  });
}

void Form0::runSequence() {
  SettingsRecord& record = SettingsRecord::global();
  StartupFiles::ensureFolder(paths::root(), problems_);
  StartupFiles::ensureFolder(paths::dataFolder(), problems_);
  StartupFiles::ensureFile(paths::countdownFile(), StartupFiles::defaultCountdownData(), problems_);
  StartupFiles::ensureFolder(paths::settingsFolder(), problems_);
  if (!StartupFiles::plainFileExists(paths::settingsFile())) {
    QString error;
    if (!SettingsStore::writeDefaultFile(&error)) problems_ << paths::settingsFile() + QStringLiteral("：") + error;
  }
  SettingsStore::loadStartupKeys(record);

  // A settings file of another version is replaced by the defaults; the old
  // file is kept as saveset.ini.bak. The nested pass never resets again, so
  // an unwritable file cannot make this loop.
  if (!SettingsStore::isCurrentVersion(record.fileVersion) && !inVersionReset_) {
    if (StartupFiles::plainFileExists(paths::settingsFile())) StartupFiles::backUpSettingsFile(problems_);
    inVersionReset_ = true;
    runSequence();
    inVersionReset_ = false;
  }

  SettingsStore::applyStartupFlags(record);
  // The player's mute choice of an earlier run, before any browser opens.
  WebBrowser::setAllAudioMuted(ShellPreferences::muted());
  // The browsers' storage: a failure means the login is not kept, which the player must know.
  const QString browserProblem = BrowserProfile::instance().problem();
  if (!browserProblem.isEmpty()) problems_ << browserProblem;  // reportProblems tells it once
  if (record.countdownToolFlag == 1) tksjs::showInstance();
  if (record.farmDataFlag == 1) tksjb::showInstance();
  if (record.aboutFlag == 1) guanyu::showInstance();
  Form1::showDefault();
  hide();
}

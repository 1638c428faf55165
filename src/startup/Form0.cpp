#include "startup/Form0.h"

#include <QFile>

#include "core/MorvanePaths.h"
#include "core/Session.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "core/ShellPreferences.h"
#include "core/StartupFiles.h"
#include "platform/desktop/MessageBox.h"

// The sound lives in the static windows library (morvane_gui): make sure it is linked in.
static void initResources() { Q_INIT_RESOURCE(morvane); }

Form0::Form0(Session& session) : m_session(session) {
  initResources();
  setWindowTitle(QStringLiteral("Morvane启动中..."));
  resize(316, 213);
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
}

void Form0::Form_Load() { Form_Load(prepareDriveFiles()); }

void Form0::Form_Load(DriveFiles files) {
  // The one load of the record: every window takes what it needs from it.
  SettingsRecord& record = SettingsRecord::global();
  record = std::move(files.record);
  m_problems = std::move(files.problems);

  // The browsers' storage: a failure means the login is not kept, which the player must know.
  const QString browserProblem = m_session.browserStoreProblem();
  if (!browserProblem.isEmpty()) m_problems << browserProblem;  // reportProblems tells it once
  if (record.countdownToolFlag == 1) m_session.showCountdownList();
  if (record.farmDataFlag == 1) m_session.showFarmData();
  if (record.aboutFlag == 1) m_session.showAbout();
  m_session.showDefaultWindow();
  hide();
  m_session.reportProblems(m_problems);
}

Form0::DriveFiles Form0::prepareDriveFiles() {
  initResources();
  DriveFiles files;
  prepareDriveFiles(files, false);
  return files;
}

void Form0::prepareDriveFiles(DriveFiles& files, bool inVersionReset) {
  QStringList& problems = files.problems;
  StartupFiles::ensureFolder(paths::root(), problems);
  StartupFiles::ensureFolder(paths::dataFolder(), problems);
  StartupFiles::ensureFile(paths::countdownFile(), StartupFiles::defaultCountdownData(), problems);
  // The alarm's sound, once per start rather than at every main window a page opens.
  StartupFiles::ensureFolder(paths::alarmFolder(), problems);
  if (!StartupFiles::plainFileExists(paths::alarmSoundFile())) {
    QFile resource(QStringLiteral(":/CUSTOM/101"));
    if (resource.open(QIODevice::ReadOnly))
      StartupFiles::ensureFile(paths::alarmSoundFile(), resource.readAll(), problems);
    else
      problems << QStringLiteral(":/CUSTOM/101：") + resource.errorString();
  }
  StartupFiles::ensureFolder(paths::settingsFolder(), problems);
  if (!StartupFiles::plainFileExists(paths::settingsFile())) {
    QString error;
    if (!SettingsStore::writeDefaultFile(&error)) problems << paths::settingsFile() + QStringLiteral("：") + error;
  }
  SettingsStore::load(files.record);

  // A settings file of another version is replaced by the defaults; the old
  // file is kept as saveset.ini.bak. The nested pass never resets again, so
  // an unwritable file cannot make this loop.
  if (!SettingsStore::isCurrentVersion(files.record.fileVersion) && !inVersionReset) {
    if (StartupFiles::plainFileExists(paths::settingsFile())) StartupFiles::backUpSettingsFile(problems);
    prepareDriveFiles(files, true);
  }
}

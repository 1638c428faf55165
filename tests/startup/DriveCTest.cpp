// Drive C: that cannot take the program's files: a plain file where a folder
// should be, a read-only file system, a full file system. The program starts
// on its defaults, says once what it could not create or write (naming the
// path and the system's reason), and leaves neither a short settings file
// nor temporary files behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cerrno>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "core/StartupFiles.h"
#include "mainwindow/Form1.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/HardeningSupport.h"
#include "support/TempDriveC.h"
#include "web/WebBrowser.h"

namespace {

QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

class DriveC : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::closeAllWindows(); }
  QString local(const QString& windowsPath) const { return drive.local(windowsPath); }
  static void expectRunning() { hardening::expectRunning(); }
  static QString slotCaption(int slot) { return hardening::slotCaption(slot); }
  // Temporary files in the program's three folders.
  QStringList strays() const {
    return hardening::strayFiles(local(paths::settingsFolder()), {QStringLiteral("saveset.ini"), QStringLiteral("saveset.ini.bak")}) +
           hardening::strayFiles(local(paths::dataFolder()), {QStringLiteral("Morvane.tksj")}) +
           hardening::strayFiles(local(paths::alarmFolder()), {QStringLiteral("tkdstx.mp3")});
  }
  // Mounts a tmpfs as drive C:, or says why the test cannot run.
  bool mountDrive(const char* options, std::string* why) { return tmpfs.mount(drive.root(), options, why); }

  TempDriveC drive;
  gui_test::MessageCapture messages;
  hardening::TmpfsMount tmpfs;  // declared after the drive: unmounted before the folder goes
};

}  // namespace

TEST_F(DriveC, PlainFileWhereAFolderShouldBeGivesOneMessageNamingTheFile) {
  const struct {
    QString folder;    // made a plain file
    QString blocked;   // the file that then cannot be written
  } cases[] = {
      {paths::dataFolder(), paths::countdownFile()},
      {paths::settingsFolder(), paths::settingsFile()},
      {paths::alarmFolder(), paths::alarmSoundFile()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    QDir(drive.root()).removeRecursively();
    QDir().mkpath(drive.root());
    drive.writeFile(c.folder, "a file, not a folder");
    gui_test::MessageCapture capture;
    gui_test::session().start();
    expectRunning();
    const QStringList texts = hardening::settledMessages(capture);
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].contains(local(c.blocked))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(hardening::osError(ENOTDIR))) << texts[0].toStdString();
    // The file in the way is the user's: left as it was.
    EXPECT_EQ(drive.readFile(c.folder), QByteArray("a file, not a folder"));
    // Everything else was prepared.
    for (const QString& f : {paths::countdownFile(), paths::settingsFile(), paths::alarmSoundFile()})
      if (f != c.blocked) {
        EXPECT_TRUE(QFileInfo(local(f)).isFile()) << f.toStdString();
      }
    EXPECT_EQ(slotCaption(3), QStringLiteral("自定义3"));
    gui_test::closeAllWindows();
  }
}

// The drive's files are prepared once per start: a page's pop-up (a further
// main window) neither writes them again nor tells again what could not be
// written.
TEST_F(DriveC, APageWindowLeavesDriveCAlone) {
  drive.writeFile(paths::alarmFolder(), "a file, not a folder");
  gui_test::session().start();
  expectRunning();
  ASSERT_EQ(hardening::settledMessages(messages).size(), 1);
  // Now both could be written.
  ASSERT_TRUE(QFile::remove(local(paths::alarmFolder())));
  ASSERT_TRUE(QFile::remove(local(paths::countdownFile())));
  for (int i = 0; i < 2; ++i) {
    WebBrowser* target = nullptr;
    bool cancel = false;
    gui_test::session().defaultWindow()->WebBrowser1_NewWindow2(&target, &cancel);
    ASSERT_NE(target, nullptr);
  }
  EXPECT_EQ(gui_test::session().mainWindows().size(), 3);
  EXPECT_FALSE(QFileInfo::exists(local(paths::alarmFolder())));
  EXPECT_FALSE(QFileInfo::exists(local(paths::countdownFile())));
  // A report would be posted to the event loop: let it run.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DriveC, ReadOnlyEmptyDriveGivesOneMessageAndRunsOnDefaults) {
  std::string why;
  if (!mountDrive("size=1m,mode=0755", &why)) GTEST_SKIP() << why;
  if (!tmpfs.remountReadOnly(&why)) GTEST_SKIP() << why;
  gui_test::session().start();
  expectRunning();
  const QStringList texts = hardening::settledMessages(messages);
  ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts[0].contains(local(paths::root()))) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(hardening::osError(EROFS))) << texts[0].toStdString();
  EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1"));
  EXPECT_TRUE(QDir(drive.root()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(DriveC, ReadOnlyDriveWithEveryFileInPlaceStartsSilentlyOnTheFile) {
  std::string why;
  if (!mountDrive("size=1m,mode=0755", &why)) GTEST_SKIP() << why;
  gui_test::session().start();
  expectRunning();
  gui_test::closeAllWindows();
  SettingsStoreTransaction save;
  ASSERT_TRUE(save.write(QStringLiteral("tk_admin"), QStringLiteral("yy02"), QStringLiteral("二号")));
  ASSERT_TRUE(save.commit()) << save.error().toStdString();
  const QByteArray settings = drive.readFile(paths::settingsFile());
  if (!tmpfs.remountReadOnly(&why)) GTEST_SKIP() << why;

  gui_test::session().start();
  expectRunning();
  EXPECT_EQ(slotCaption(2), QStringLiteral("二号"));
  EXPECT_TRUE(hardening::messagesAfterTheStart(messages).isEmpty());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), settings);
}

TEST_F(DriveC, FullDriveGivesOneMessageAndLeavesNoShortOrTemporaryFiles) {
  std::string why;
  if (!mountDrive("size=64k,mode=0755", &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(tmpfs.fill(&why)) << why;
  gui_test::session().start();
  expectRunning();
  const QStringList texts = hardening::settledMessages(messages);
  ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts[0].contains(hardening::osError(ENOSPC))) << texts[0].toStdString();
  for (const QString& f : {paths::countdownFile(), paths::settingsFile(), paths::alarmSoundFile()}) {
    EXPECT_TRUE(texts[0].contains(local(f))) << f.toStdString() << "\n" << texts[0].toStdString();
    // Not written means not there at all: never an empty or short file.
    EXPECT_FALSE(QFileInfo::exists(local(f))) << f.toStdString() << " " << QFileInfo(local(f)).size();
  }
  EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1"));
}

TEST_F(DriveC, FullDriveVersionResetKeepsTheOldFileAndDoesNotLoop) {
  std::string why;
  if (!mountDrive("size=64k,mode=0755", &why)) GTEST_SKIP() << why;
  QByteArray old = SettingsStore::defaultFileBytes();
  old.replace("=6.012", "=6.011");
  old.replace(g("yy01=自定义1"), g("yy01=旧号"));
  gui_test::session().start();  // folders and files in place
  gui_test::closeAllWindows();
  drive.writeFile(paths::settingsFile(), old);
  ASSERT_TRUE(tmpfs.fill(&why)) << why;

  gui_test::session().start();
  expectRunning();
  // The old file was moved aside (a rename needs no space); the fresh one could not be written.
  EXPECT_EQ(drive.readFile(paths::settingsFile() + QStringLiteral(".bak")), old);
  EXPECT_FALSE(QFileInfo::exists(local(paths::settingsFile())));
  const QStringList texts = hardening::settledMessages(messages);
  ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts[0].contains(local(paths::settingsFile()))) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(hardening::osError(ENOSPC))) << texts[0].toStdString();
  EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1"));
  EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DriveC, DialogSaveThatCannotLandLeavesTheFileAndTheDialog) {
  const struct {
    const char* name;
    bool full;  // else read-only
    int err;
  } cases[] = {{"full", true, ENOSPC}, {"read-only", false, EROFS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hardening::TmpfsMount mount;
    std::string why;
    QDir(drive.root()).removeRecursively();
    QDir().mkpath(drive.root());
    if (!mount.mount(drive.root(), "size=64k,mode=0755", &why)) GTEST_SKIP() << why;
    QByteArray before = SettingsStore::defaultFileBytes();
    before.replace(g("闹铃工具=1"), g("闹铃工具=0")).replace(g("自动工具=1"), g("自动工具=0"));
    drive.writeFile(paths::settingsFile(), before);
    ASSERT_EQ(drive.readFile(paths::settingsFile()), before);
    INIsz* d = gui_test::session().showSettings();
    if (c.full)
      ASSERT_TRUE(mount.fill(&why)) << why;
    else if (!mount.remountReadOnly(&why))
      GTEST_SKIP() << why;
    qobject_cast<QLineEdit*>(d->control(QStringLiteral("Text4")))->setText(QStringLiteral("0.9"));
    d->tickSlot(1);
    qobject_cast<QLineEdit*>(d->control(QStringLiteral("Text1")))->setText(QStringLiteral("pw"));
    ASSERT_TRUE(qobject_cast<QCheckBox*>(d->control(QStringLiteral("Check5")))->isChecked());
    gui_test::MessageCapture capture;

    QTest::mouseClick(qobject_cast<QPushButton*>(d->control(QStringLiteral("Command1"))), Qt::LeftButton);

    EXPECT_EQ(drive.readFile(paths::settingsFile()), before);
    ASSERT_EQ(capture.texts().size(), 1) << capture.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(capture.texts()[0].contains(local(paths::settingsFile()))) << capture.texts()[0].toStdString();
    EXPECT_TRUE(capture.texts()[0].contains(hardening::osError(c.err))) << capture.texts()[0].toStdString();
    // Still open with what was typed; no restart happened.
    EXPECT_EQ(gui_test::session().settings(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(qobject_cast<QLineEdit*>(d->control(QStringLiteral("Text4")))->text(), QStringLiteral("0.9"));
    EXPECT_EQ(gui_test::session().defaultWindow(), nullptr);
    EXPECT_TRUE(strays().isEmpty()) << strays().join(QLatin1Char(' ')).toStdString();
    gui_test::closeAllWindows();
  }
}

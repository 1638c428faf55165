/*
 * Starts the program's session on a temporary drive C and checks what start-up leaves behind. It
 * covers which default files are written or kept, which windows show and in what order, how the
 * settings record is filled, and what happens when the version is not 6.012 or the drive cannot be
 * written. Each case builds GBK settings bytes with CR LF through g and settingsWith, calls
 * session().start(), then reads files back through the drive fixture. Window names that
 * ShowRecorder saw are filtered by programWindows before they are compared.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <array>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "core/StartupFiles.h"
#include "aids/AutoKeyAid.h"
#include "mainwindow/Form1.h"
#include "platform/text/Gbk.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"

namespace {

// Tests write expected text as UTF-8 literals, but files on the drive are GBK, so every literal
// goes through this conversion before it is written or compared.
QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

// Builds a full settings file around the given lines of the first section; the other sections are
// fixed, so a case varies only the start-up flags and the version. The caller's lines must end in
// CR LF themselves, since nothing is inserted between the parts.
QByteArray settingsWith(const char* fristLines) {
  return g("[tk_frist]\r\n") + g(fristLines) + g("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n"
                                               "[tk_admin]\r\nxx01=pw1\r\nyy01=小号\r\nzz01=10001\r\n[tk_vip]\r\ndravo=0\r\n");
}

// The program's own windows, in the order they were shown.
QStringList programWindows(const QStringList& shown) {
  QStringList out;
  // Other windows the session may show are dropped, so a comparison sees only these names in the
  // order they appeared, repeats included.
  for (const QString& name : shown)
    if (name == QLatin1String("Form1") || name == QLatin1String("tksjs") || name == QLatin1String("tksjb") ||
        name == QLatin1String("guanyu") || name == QLatin1String("Form0"))
      out << name;
  return out;
}

class Form0Test : public ::testing::Test {
 protected:
  // Closing every window here means no window of one case is still open or recorded when the next
  // case starts.
  void TearDown() override { gui_test::closeAllWindows(); }
  // gtest makes a new fixture for each case, so each case gets its own drive and files written by
  // one case never reach the next.
  TempDriveC drive;
  // Collects the texts of messages shown during a case; cases expect either none or exactly one.
  gui_test::MessageCapture messages;
};

}  // namespace

// On an empty drive, the three default files must be written exactly, only Form1 must be shown,
// and the start-up form must exist but stay hidden with its title.
TEST_F(Form0Test, CleanStartCreatesTreeAndDefaultFilesThenOnlyTheMainWindow) {
  gui_test::ShowRecorder recorder;
  gui_test::session().start();
  // Byte for byte the 33 records of an independent copy (UTF-8, one per line), in GBK with CR LF.
  QFile copy(qEnvironmentVariable("MORVANE_SOURCE_DIR") + QStringLiteral("/tests/data/default-countdown.txt"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
  // SkipEmptyParts drops the empty piece after the copy's final newline, so a trailing newline
  // does not add a record.
  QStringList records = QString::fromUtf8(copy.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(records.size(), 33);
  // Joining with CR LF and appending one more puts CR LF after every record, the last one
  // included.
  EXPECT_EQ(drive.readFile(paths::countdownFile()), gbk::encode(records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  // The alarm's sound, from the embedded resource.
  QFile resource(QStringLiteral(":/CUSTOM/101"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  EXPECT_EQ(drive.readFile(paths::alarmSoundFile()), resource.readAll());
  EXPECT_EQ(programWindows(recorder.shown()), QStringList{QStringLiteral("Form1")});
  ASSERT_NE(gui_test::session().startupForm(), nullptr);
  EXPECT_TRUE(gui_test::session().startupForm()->isHidden());
  EXPECT_EQ(gui_test::session().startupForm()->windowTitle(), QStringLiteral("Morvane启动中..."));
  EXPECT_TRUE(messages.texts().isEmpty());
}

// With the settings file and the sound already present, only the countdown file is written; the
// other two keep their bytes, even the four-byte sound.
TEST_F(Form0Test, OnlyTheMissingFilesAreWrittenAgain) {
  const QByteArray settings = settingsWith("倒计时工具=0\r\n农牧场数据=0\r\n关于=0\r\n运行版本=6.012\r\n");
  drive.writeFile(paths::settingsFile(), settings);
  drive.writeFile(paths::alarmSoundFile(), "mine");
  gui_test::session().start();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), settings);
  EXPECT_EQ(drive.readFile(paths::alarmSoundFile()), QByteArray("mine"));
  EXPECT_EQ(drive.readFile(paths::countdownFile()), StartupFiles::defaultCountdownData());
}

TEST_F(Form0Test, StartupFlagsOpenTheToolWindowsInOrderBeforeTheMainWindow) {
  struct Case {
    const char* flags;
    QStringList expected;
  };
  // Flag 1 opens a window and 2 does not. The third case shows that 6.0120 counts as version
  // 6.012: the flags are used rather than reset, so tksjb opens.
  const Case cases[] = {
      {"倒计时工具=1\r\n农牧场数据=1\r\n关于=1\r\n运行版本=6.012\r\n",
       {"tksjs", "tksjb", "guanyu", "Form1"}},
      {"倒计时工具=2\r\n农牧场数据=2\r\n关于=2\r\n运行版本=6.012\r\n", {"Form1"}},
      {"倒计时工具=0\r\n农牧场数据=1\r\n关于=0\r\n运行版本=6.0120\r\n", {"tksjb", "Form1"}},
  };
  // Each pass overwrites the previous file and closes every window before the next start, so one
  // start's windows never show up in the next recording.
  for (const Case& c : cases) {
    drive.writeFile(paths::settingsFile(), settingsWith(c.flags));
    gui_test::ShowRecorder recorder;
    gui_test::session().start();
    EXPECT_EQ(programWindows(recorder.shown()), c.expected) << c.flags;
    gui_test::closeAllWindows();
  }
}

// The start reads the whole record once, before any window: whichever opens
// first, every field is the file's, none left from before (a dialog of an
// earlier run included), and the main window shows its part of it.
TEST_F(Form0Test, EveryFieldOfTheRecordIsFreshAfterStartWhicheverWindowOpensFirst) {
  const struct {
    const char* flags;
    const char* first;
  } cases[] = {
      {"倒计时工具=0\r\n农牧场数据=0\r\n关于=0\r\n", "Form1"},
      {"倒计时工具=1\r\n农牧场数据=0\r\n关于=0\r\n", "tksjs"},
      {"倒计时工具=0\r\n农牧场数据=1\r\n关于=0\r\n", "tksjb"},
      {"倒计时工具=0\r\n农牧场数据=0\r\n关于=1\r\n", "guanyu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    drive.writeFile(paths::settingsFile(),
                    g("[tk_frist]\r\n") + g(c.flags) +
                        g("运行版本=6.012\r\n[tk_main]\r\n闹铃工具=0\r\n自动工具=0\r\n黄手=1.5\r\n回车=2\r\n"
                          "[tk_admin]\r\nxx01=pw1\r\nxx02=pw2\r\nxx03=pw3\r\nyy01=大号\r\nyy02=小号\r\nyy03=三号\r\n"
                          "zz01=10001\r\nzz02=10002\r\nzz03=10003\r\n[tk_vip]\r\ndravo=1\r\n"));
    // What an earlier run (its dialog, its windows) left in the record.
    SettingsRecord& record = SettingsRecord::global();
    const QString stale = QStringLiteral("stale");
    // Every field gets a value no file holds, so any field the start fails to read back keeps
    // "stale" or 9 and fails the checks below.
    for (QString* f : {&record.countdownTool, &record.farmData, &record.about, &record.version, &record.fileVersion,
                       &record.alarmTool, &record.autoTools, &record.yellowHandPeriod, &record.enterPeriod, &record.dravo})
      *f = stale;
    for (int i = 0; i < 3; ++i) record.password[i] = record.displayName[i] = record.account[i] = stale;
    record.countdownToolFlag = record.farmDataFlag = record.aboutFlag = record.alarmToolFlag = record.autoToolsFlag = 9;

    gui_test::ShowRecorder recorder;
    gui_test::session().start();
    ASSERT_FALSE(programWindows(recorder.shown()).isEmpty());
    EXPECT_EQ(programWindows(recorder.shown()).first(), QLatin1String(c.first));

    // Only the window that opened first had its flag set to 1, so only its field reads 1 and every
    // other flag reads 0.
    const bool countdown = c.first == std::string("tksjs"), farm = c.first == std::string("tksjb"),
               about = c.first == std::string("guanyu");
    EXPECT_EQ(record.countdownTool, countdown ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(record.farmData, farm ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(record.about, about ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(record.countdownToolFlag, countdown ? 1 : 0);
    EXPECT_EQ(record.farmDataFlag, farm ? 1 : 0);
    EXPECT_EQ(record.aboutFlag, about ? 1 : 0);
    EXPECT_EQ(record.version, QStringLiteral("6.012"));
    EXPECT_EQ(record.fileVersion, QStringLiteral("6.012"));
    EXPECT_EQ(record.alarmTool, QStringLiteral("0"));
    EXPECT_EQ(record.autoTools, QStringLiteral("0"));
    EXPECT_EQ(record.alarmToolFlag, 0);
    EXPECT_EQ(record.autoToolsFlag, 0);
    EXPECT_EQ(record.yellowHandPeriod, QStringLiteral("1.5"));
    EXPECT_EQ(record.enterPeriod, QStringLiteral("2"));
    EXPECT_EQ(record.password, (std::array<QString, 3>{"pw1", "pw2", "pw3"}));
    EXPECT_EQ(record.displayName, (std::array<QString, 3>{"大号", "小号", "三号"}));
    EXPECT_EQ(record.account, (std::array<QString, 3>{"10001", "10002", "10003"}));
    EXPECT_EQ(record.dravo, QStringLiteral("1"));

    Form1* window = gui_test::session().defaultWindow();
    ASSERT_NE(window, nullptr);
    // The alarm and aid keys are 0 in the file, so these controls stay hidden; dl02 shows the
    // display name of slot 2.
    EXPECT_TRUE(window->control(QStringLiteral("Text01"))->isHidden()) << "the alarm is switched off";
    EXPECT_TRUE(window->control(QStringLiteral("Check1"))->isHidden()) << "the aids are switched off";
    EXPECT_EQ(window->item(QStringLiteral("dl02"))->text(), QStringLiteral("小号"));
    // The periods are read in seconds and become milliseconds: 1.5 gives 1500 and 2 gives 2000.
    EXPECT_EQ(window->yellowHandAid()->interval(), 1500);
    EXPECT_EQ(window->enterAid()->interval(), 2000);
    gui_test::closeAllWindows();
  }
}

// Version 6.011 is not 6.012, so the file is replaced by the defaults and its old bytes are kept
// in .bak. Its flags, all 1, are ignored, and only Form1 shows.
TEST_F(Form0Test, OtherVersionIsReplacedByDefaultsAndKeptAsBackup) {
  const QByteArray old = settingsWith("倒计时工具=1\r\n农牧场数据=1\r\n关于=1\r\n运行版本=6.011\r\n");
  drive.writeFile(paths::settingsFile(), old);
  gui_test::ShowRecorder recorder;
  gui_test::session().start();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_EQ(drive.readFile(paths::settingsFile() + QStringLiteral(".bak")), old);
  const auto perms = QFileInfo(drive.local(paths::settingsFile() + QStringLiteral(".bak"))).permissions();
  // The backup must grant no read permission to group or others.
  EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
  EXPECT_EQ(programWindows(recorder.shown()), QStringList{QStringLiteral("Form1")});
}

// A version that is not a number is treated like any other version: the file is reset to the
// defaults.
TEST_F(Form0Test, NonNumericVersionCountsAsOtherVersion) {
  drive.writeFile(paths::settingsFile(), settingsWith("运行版本=abc\r\n"));
  gui_test::session().start();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
}

TEST_F(Form0Test, UnwritableDriveGivesOneMessageAndTheProgramRunsOnDefaults) {
  // A plain file where the root folder should be: nothing below it can be created.
  drive.writeFile(paths::root(), "not a folder");
  gui_test::session().start();
  ASSERT_NE(gui_test::session().defaultWindow(), nullptr);
  EXPECT_TRUE(gui_test::session().defaultWindow()->isVisible());
  // The message may arrive after start returns, so this waits up to five seconds. It then
  // processes pending events, so that a second message would be counted too.
  ASSERT_TRUE(gui_test::waitUntil([&] { return !messages.texts().isEmpty(); }, 5000));
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().first().contains(drive.local(paths::alarmFolder())));
  EXPECT_TRUE(messages.texts().first().contains(drive.local(paths::settingsFolder()))) << messages.texts().first().toStdString();
  // Defaults in memory: the menu captions come from the default file.
  EXPECT_EQ(gui_test::session().defaultWindow()->item(QStringLiteral("dl02"))->text(), QStringLiteral("自定义2"));
}

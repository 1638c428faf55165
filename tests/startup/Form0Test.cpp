#include <gtest/gtest.h>

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "core/StartupFiles.h"
#include "mainwindow/Form1.h"
#include "platform/text/Gbk.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"

namespace {

QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

QByteArray settingsWith(const char* fristLines) {
  return g("[tk_frist]\r\n") + g(fristLines) + g("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n"
                                               "[tk_admin]\r\nxx01=pw1\r\nyy01=小号\r\nzz01=10001\r\n[tk_vip]\r\ndravo=0\r\n");
}

// The program's own windows, in the order they were shown.
QStringList programWindows(const QStringList& shown) {
  QStringList out;
  for (const QString& name : shown)
    if (name == QLatin1String("Form1") || name == QLatin1String("tksjs") || name == QLatin1String("tksjb") ||
        name == QLatin1String("guanyu") || name == QLatin1String("Form0"))
      out << name;
  return out;
}

class Form0Test : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::closeAllWindows(); }
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

TEST_F(Form0Test, CleanStartCreatesTreeAndDefaultFilesThenOnlyTheMainWindow) {
  gui_test::ShowRecorder recorder;
  gui_test::session().start();
  // Byte for byte the 33 records of an independent copy (UTF-8, one per line), in GBK with CR LF.
  QFile copy(qEnvironmentVariable("MORVANE_SOURCE_DIR") + QStringLiteral("/tests/data/default-countdown.txt"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
  QStringList records = QString::fromUtf8(copy.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(records.size(), 33);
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
  const Case cases[] = {
      {"倒计时工具=1\r\n农牧场数据=1\r\n关于=1\r\n运行版本=6.012\r\n",
       {"tksjs", "tksjb", "guanyu", "Form1"}},
      {"倒计时工具=2\r\n农牧场数据=2\r\n关于=2\r\n运行版本=6.012\r\n", {"Form1"}},
      {"倒计时工具=0\r\n农牧场数据=1\r\n关于=0\r\n运行版本=6.0120\r\n", {"tksjb", "Form1"}},
  };
  for (const Case& c : cases) {
    drive.writeFile(paths::settingsFile(), settingsWith(c.flags));
    gui_test::ShowRecorder recorder;
    gui_test::session().start();
    EXPECT_EQ(programWindows(recorder.shown()), c.expected) << c.flags;
    gui_test::closeAllWindows();
  }
}

TEST_F(Form0Test, OtherVersionIsReplacedByDefaultsAndKeptAsBackup) {
  const QByteArray old = settingsWith("倒计时工具=1\r\n农牧场数据=1\r\n关于=1\r\n运行版本=6.011\r\n");
  drive.writeFile(paths::settingsFile(), old);
  gui_test::ShowRecorder recorder;
  gui_test::session().start();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_EQ(drive.readFile(paths::settingsFile() + QStringLiteral(".bak")), old);
  const auto perms = QFileInfo(drive.local(paths::settingsFile() + QStringLiteral(".bak"))).permissions();
  EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
  EXPECT_EQ(programWindows(recorder.shown()), QStringList{QStringLiteral("Form1")});
}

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
  ASSERT_TRUE(gui_test::waitUntil([&] { return !messages.texts().isEmpty(); }, 5000));
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().first().contains(drive.local(paths::alarmFolder())));
  EXPECT_TRUE(messages.texts().first().contains(drive.local(paths::settingsFolder()))) << messages.texts().first().toStdString();
  // Defaults in memory: the menu captions come from the default file.
  EXPECT_EQ(gui_test::session().defaultWindow()->item(QStringLiteral("dl02"))->text(), QStringLiteral("自定义2"));
}

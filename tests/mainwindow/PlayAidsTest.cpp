#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "aids/AutoKeyAid.h"
#include "mainwindow/Form1.h"
#include "platform/Gbk.h"
#include "startup/MorvanePaths.h"
#include "startup/SettingsStore.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"

namespace {

class PlayAidsTest : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::closeAllWindows(); }
  Form1* start(const char* mainSection) {
    QByteArray file = SettingsStore::defaultFileBytes();
    const qsizetype from = file.indexOf("[tk_main]");
    const qsizetype to = file.indexOf("[tk_admin]");
    file.replace(from, to - from, gbk::encode(QString::fromUtf8(mainSection)));
    drive.writeFile(paths::settingsFile(), file);
    return Form1::showDefault();
  }
  QCheckBox* check(Form1* w, const char* name) { return qobject_cast<QCheckBox*>(w->control(QString::fromUtf8(name))); }
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

TEST_F(PlayAidsTest, SettingsDecideWhatTheLoadShows) {
  const struct {
    const char* main;
    bool alarmShown, aidsShown;
    const char* caption;
    int yellowMs, enterMs;
  } cases[] = {
      {"[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n", true, true, "关闭自动工具", 500, 100},
      {"[tk_main]\r\n闹铃工具=0\r\n自动工具=0\r\n黄手=1.5\r\n回车=65.535\r\n", false, false, "打开自动工具", 1500, 65535},
      {"[tk_main]\r\n闹铃工具=2\r\n自动工具=x\r\n黄手=abc\r\n回车=70\r\n", true, true, "关闭自动工具", 0, 0},
  };
  for (const auto& c : cases) {
    Form1* w = start(c.main);
    for (const char* name : {"Label1(0)", "Label1(1)", "Label1(2)", "Text01", "Text02", "Text03", "Command01"})
      EXPECT_EQ(!w->control(QString::fromUtf8(name))->isHidden(), c.alarmShown) << c.main << name;
    EXPECT_EQ(!check(w, "Check1")->isHidden(), c.aidsShown) << c.main;
    EXPECT_EQ(!check(w, "Check2")->isHidden(), c.aidsShown) << c.main;
    EXPECT_EQ(w->item(QStringLiteral("zdgjkg"))->text(), QString::fromUtf8(c.caption)) << c.main;
    EXPECT_EQ(w->yellowHandAid()->interval(), c.yellowMs) << c.main;
    EXPECT_EQ(w->enterAid()->interval(), c.enterMs) << c.main;
    EXPECT_FALSE(w->yellowHandAid()->isEnabled());
    gui_test::closeAllWindows();
  }
}

TEST_F(PlayAidsTest, CheckBoxesSwitchTheirTimersAndTheMenuItemHidesThem) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0\r\n回车=0\r\n");  // silent periods
  QAction* zdgjkg = w->item(QStringLiteral("zdgjkg"));
  check(w, "Check1")->setChecked(true);
  check(w, "Check2")->setChecked(true);
  EXPECT_TRUE(w->yellowHandAid()->isEnabled());
  EXPECT_TRUE(w->enterAid()->isEnabled());
  EXPECT_FALSE(w->enterAid()->isTicking());  // a period of 0 never fires

  const struct {
    bool shown;
    const char* caption;
  } states[] = {{false, "打开自动工具"}, {true, "关闭自动工具"}, {false, "打开自动工具"}};
  for (const auto& s : states) {
    zdgjkg->trigger();
    EXPECT_EQ(!check(w, "Check1")->isHidden(), s.shown);
    EXPECT_EQ(!check(w, "Check2")->isHidden(), s.shown);
    EXPECT_FALSE(check(w, "Check1")->isChecked());
    EXPECT_FALSE(check(w, "Check2")->isChecked());
    EXPECT_FALSE(w->yellowHandAid()->isEnabled());
    EXPECT_FALSE(w->enterAid()->isEnabled());
    EXPECT_EQ(zdgjkg->text(), QString::fromUtf8(s.caption));
  }
}

TEST_F(PlayAidsTest, AlarmCountsDownAndReminds) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  auto* button = qobject_cast<QPushButton*>(w->control(QStringLiteral("Command01")));
  auto* seconds = qobject_cast<QLineEdit*>(w->control(QStringLiteral("Text03")));
  auto* secondsLabel = qobject_cast<QLabel*>(w->control(QStringLiteral("Label04")));
  seconds->setText(QStringLiteral("05"));
  button->click();
  EXPECT_EQ(button->text(), QStringLiteral("取消定时"));
  EXPECT_TRUE(seconds->isHidden());
  EXPECT_FALSE(secondsLabel->isHidden());
  EXPECT_EQ(secondsLabel->text(), QStringLiteral("5"));
  EXPECT_EQ(qobject_cast<QLabel*>(w->control(QStringLiteral("Label02")))->text(), QStringLiteral("0"));
  // Cancel: the boxes come back empty.
  button->click();
  EXPECT_EQ(button->text(), QStringLiteral("开始定时"));
  EXPECT_FALSE(seconds->isHidden());
  EXPECT_EQ(seconds->text(), QString());
  EXPECT_TRUE(secondsLabel->isHidden());

  // All empty: the reminder comes one second later.
  button->click();
  EXPECT_EQ(qobject_cast<QLineEdit*>(w->control(QStringLiteral("Text01")))->text(), QStringLiteral("0"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return messages.texts().contains(QStringLiteral("Tovik提醒您：定时提醒到时！")); }, 10000));
  EXPECT_EQ(messages.texts().last(), QStringLiteral("Tovik提醒您：定时提醒到时！"));
  // Where no sound can play (no sound server here), its own message comes first and the reminder still follows.
  for (const QString& text : messages.texts().mid(0, messages.texts().size() - 1))
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法播放提醒声音"))) << text.toStdString();
  EXPECT_EQ(button->text(), QStringLiteral("开始定时"));
  EXPECT_FALSE(seconds->isHidden());
  EXPECT_EQ(seconds->text(), QString());
}

TEST_F(PlayAidsTest, PastedNonDigitsAreRefusedWithAMessage) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  auto* minutes = qobject_cast<QLineEdit*>(w->control(QStringLiteral("Text02")));
  // The digit-only box refuses a typed letter...
  minutes->setFocus();
  minutes->insert(QStringLiteral("a"));
  EXPECT_EQ(minutes->text(), QString());
  // ...and a text that got past it anyway is refused at start.
  minutes->setValidator(nullptr);
  minutes->setText(QStringLiteral("-1"));
  qobject_cast<QPushButton*>(w->control(QStringLiteral("Command01")))->click();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(qobject_cast<QPushButton*>(w->control(QStringLiteral("Command01")))->text(), QStringLiteral("开始定时"));
}

TEST_F(PlayAidsTest, WithoutAnXDisplayTickingSaysSoOnceAndUnticks) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("DISPLAY", ":97");  // the key sender opens its own connection, here to no display
  check(w, "Check1")->setChecked(true);
  ASSERT_TRUE(gui_test::waitUntil([&] { return !check(w, "Check1")->isChecked(); }, 5000));
  check(w, "Check2")->setChecked(true);
  gui_test::waitUntil([&] { return !check(w, "Check2")->isChecked(); }, 5000);
  qputenv("DISPLAY", display);
  EXPECT_FALSE(check(w, "Check2")->isChecked());
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().first().contains(QStringLiteral(":97"))) << messages.texts().first().toStdString();
}

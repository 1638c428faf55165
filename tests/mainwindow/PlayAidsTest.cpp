#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>
#include <QWebEngineView>

#include "aids/AutoKeyAid.h"
#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "formats/WinPath.h"
#include "mainwindow/Form1.h"
#include "platform/keys/KeyRouter.h"
#include "platform/process/ProcessEnd.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/text/Gbk.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/SwfBuilder.h"
#include "support/TempDriveC.h"
#include "support/TimerTicks.h"
#include "web/PageTroublePanel.h"
#include "web/PageWatch.h"
#include "web/WebBrowser.h"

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
    // As the program starts: the start reads the file, the main window takes its part.
    gui_test::session().start();
    return gui_test::session().defaultWindow();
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

// A stored period the aids cannot use is told once at the start, both in one
// message, and the aid's box says why it does not type; a usable one says nothing.
TEST_F(PlayAidsTest, AnUnusablePeriodIsToldAtTheStartAndOnTheAidsBox) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.1.55\r\n回车=0\r\n");
  ASSERT_TRUE(gui_test::waitUntil([&] { return !messages.texts().isEmpty(); }, 5000));
  ASSERT_EQ(messages.texts().size(), 1);
  const QString told = messages.texts().first();
  EXPECT_TRUE(told.contains(QStringLiteral("自动黄手运行周期“0.1.55”无法使用"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("自动回车运行周期“0”无法使用"))) << told.toStdString();
  EXPECT_TRUE(check(w, "Check1")->toolTip().contains(QStringLiteral("0.1.55"))) << check(w, "Check1")->toolTip().toStdString();
  EXPECT_TRUE(check(w, "Check2")->toolTip().contains(QStringLiteral("“0”"))) << check(w, "Check2")->toolTip().toStdString();
  EXPECT_EQ(w->yellowHandAid()->interval(), 0);
  // A window opened later in the run says nothing more.
  gui_test::closeAllWindows();
  w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.1.55\r\n回车=0.1\r\n");
  gui_test::xRoundTrip();
  EXPECT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(check(w, "Check2")->toolTip().isEmpty()) << check(w, "Check2")->toolTip().toStdString();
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
  EXPECT_EQ(messages.texts().first(), QStringLiteral("Tovik提醒您：定时提醒到时！")) << "the reminder comes first";
  // The sound is the program's own file on drive C:, not the built-in copy.
  EXPECT_EQ(w->alarmSound()->lastRequested(), WinPath::toLocal(paths::alarmSoundFile()));
  // Where no sound can play (no sound server here), its own message follows the reminder, never before it.
  ASSERT_TRUE(gui_test::waitUntil([&] { return messages.texts().size() >= 2; }, 10000));
  for (const QString& text : messages.texts().mid(1))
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

// Where keys cannot reach other programs (no X server, as on Wayland), the
// aid still types into our own window; while another program is active it
// holds its keys back, says so once, and stays on.
TEST_F(PlayAidsTest, WithoutAnXServerKeysReachOurWindowAndWaitWhileAnotherProgramIsActive) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  gui_test::OtherProgramWindow other;  // started on the test's own display
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  }));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->browser()->view()->setFocus();
  gui_test::startPageKeyLog(w->browser());
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("DISPLAY", ":97");  // the aids open their X connection on first need, here to no display
  check(w, "Check2")->setChecked(true);
  const auto enters = [&] { return gui_test::pageKeyLog(w->browser()).count(QStringLiteral("down Enter Enter true")); };
  const bool typed = gui_test::waitUntil([&] { return enters() >= 5; }, 10000);
  const bool otherFocused = other.focus();
  const bool told = gui_test::waitUntil([&] { return messages.texts().size() == 1; }, 5000);
  // Several more of the aid's ticks (0.1 s) while the other program is active: a second message would have come.
  const bool ticked = timer_ticks::letTimerFire(100, 5);
  qputenv("DISPLAY", display);
  EXPECT_TRUE(typed) << enters();
  ASSERT_TRUE(ticked);
  ASSERT_TRUE(otherFocused);
  ASSERT_TRUE(told);
  EXPECT_EQ(messages.texts(), QStringList{KeyRouter::heldBackMessage()}) << "told once";
  EXPECT_TRUE(check(w, "Check2")->isChecked());
  EXPECT_TRUE(w->enterAid()->isTicking());
  ASSERT_TRUE(other.focusBack(w));
  const int before = enters();
  EXPECT_TRUE(gui_test::waitUntil([&] { return enters() >= before + 3; }, 10000)) << "typing again";
  EXPECT_EQ(messages.texts().size(), 1);
}

// Each box drives its own aid: "自动黄手" types t then Backspace every 0.5 s,
// "自动回车" types Enter every 0.1 s, and neither types the other's keys.
TEST_F(PlayAidsTest, EachBoxDrivesItsOwnKeysAtItsOwnPeriod) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  }));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->browser()->view()->setFocus();
  const struct {
    const char* box;
    AutoKeyAid* aid;
    int periodMs;
    QStringList oneTick;
  } cases[] = {
      {"Check1", w->yellowHandAid(), 500,
       {QStringLiteral("down t KeyT true"), QStringLiteral("up t KeyT true"), QStringLiteral("down Backspace Backspace true"),
        QStringLiteral("up Backspace Backspace true")}},
      {"Check2", w->enterAid(), 100, {QStringLiteral("down Enter Enter true"), QStringLiteral("up Enter Enter true")}},
  };
  for (const auto& c : cases) {
    gui_test::startPageKeyLog(w->browser());
    check(w, c.box)->setChecked(true);
    EXPECT_TRUE(c.aid->isTicking()) << c.box;
    EXPECT_EQ(c.aid->interval(), c.periodMs) << c.box;
    for (AutoKeyAid* other : {w->yellowHandAid(), w->enterAid()}) {
      if (other != c.aid) {
        EXPECT_FALSE(other->isTicking()) << c.box;
      }
    }
    ASSERT_TRUE(gui_test::waitUntil([&] { return gui_test::pageKeyLog(w->browser()).size() >= 3 * c.oneTick.size(); }, 10000));
    check(w, c.box)->setChecked(false);
    const QStringList log = gui_test::pageKeyLog(w->browser());
    for (qsizetype i = 0; i < log.size(); ++i)
      EXPECT_EQ(log[i], c.oneTick[i % c.oneTick.size()]) << c.box << " key " << i << ": " << log.join(QLatin1Char(',')).toStdString();
  }
}

// The Enter aid's keys reach a Flash game that has the focus.
TEST_F(PlayAidsTest, EnterAidReachesAFocusedFlashMovie) {
  testServer().setRoute(QStringLiteral("/aid/movie.swf"), swf::rectangleMovieReply(QSize(200, 200), Qt::blue, QRect(50, 50, 100, 100), Qt::red));
  RecordingHttpServer::Reply page;
  page.body = "<!doctype html><body style=margin:0><embed id=m src=/aid/movie.swf type=application/x-shockwave-flash "
              "width=200 height=200></body>";
  testServer().setRoute(QStringLiteral("/aid/game.html"), page);
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0\r\n回车=0.1\r\n");
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  w->browser()->Navigate(QStringLiteral("http://user.qzone.qq.com/aid/game.html"));
  // The player replaces the embed with its own element once its core has loaded.
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral(
        "(function(){const p = document.querySelector('ruffle-player');"
        "if (!p || !p.shadowRoot || !p.shadowRoot.querySelector('canvas')) return false;"
        "if (!window.__playerKeys) { window.__playerKeys = 0;"
        "  p.addEventListener('keydown', e => { if (e.key === 'Enter' && e.isTrusted) window.__playerKeys++; }, true); }"
        "p.focus(); return document.activeElement === p; })()")).toBool();
  }, 30000));
  w->browser()->view()->setFocus();
  check(w, "Check2")->setChecked(true);
  EXPECT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral("window.__playerKeys")).toInt() >= 5;
  }, 15000)) << gui_test::evaluateInPage(w->browser(), QStringLiteral("window.__playerKeys")).toInt();
  check(w, "Check2")->setChecked(false);
}

// While the page the aids type into is dead, they send nothing (the keys
// would reach the next document before it is the player's), say so, and go
// on as the player left them once the page is back.
TEST_F(PlayAidsTest, TheAidsPauseWhileThePageIsDeadAndGoOnAfterwards) {
  Form1* w = start("[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n黄手=0.5\r\n回车=0.1\r\n");
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  }));
  PageWatch::Timing timing;
  timing.minAliveMs = 24 * 3600 * 1000;  // waits for the player
  w->browser()->pageWatch()->setTiming(timing);
  check(w, "Check1")->setChecked(true);
  ASSERT_TRUE(w->yellowHandAid()->isTicking());
  ASSERT_TRUE(process_end::killNow(w->browser()->page()->renderProcessPid()));
  ASSERT_TRUE(gui_test::waitUntil([&] { return w->browser()->pageWatch()->state() == PageWatch::State::Dead; }, 30000));
  for (AutoKeyAid* aid : {w->yellowHandAid(), w->enterAid()}) {
    EXPECT_TRUE(aid->isPaused());
    EXPECT_FALSE(aid->isTicking());
  }
  // The player's choice stays: the box is ticked, and it says why nothing is typed.
  EXPECT_TRUE(check(w, "Check1")->isChecked());
  EXPECT_TRUE(check(w, "Check1")->toolTip().contains(QStringLiteral("已暂停"))) << check(w, "Check1")->toolTip().toStdString();
  w->browser()->troublePanel()->reloadButton()->click();
  ASSERT_TRUE(gui_test::waitUntil([&] { return w->browser()->pageWatch()->state() == PageWatch::State::Alive; }, 30000));
  EXPECT_TRUE(w->yellowHandAid()->isTicking());
  EXPECT_FALSE(w->enterAid()->isTicking());  // never switched on
  EXPECT_TRUE(check(w, "Check1")->toolTip().isEmpty());
  check(w, "Check1")->setChecked(false);
}

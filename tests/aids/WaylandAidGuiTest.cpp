// The Enter aid on a Wayland desktop (weston; the program has no X server):
// the keys go straight into our own focused page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QTest>
#include <QWebEngineView>

#include "aids/AutoKeyAid.h"
#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "support/TimerTicks.h"
#include "web/WebBrowser.h"

namespace {

TEST(AidsOnWayland, EnterAidTypesIntoOurPageAndStops) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
  ASSERT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
  TempDriveC drive;
  gui_test::MessageCapture messages;
  Form1* w = gui_test::session().showDefaultWindow();
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(w->browser(), QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
  }));
  ASSERT_TRUE(gui_test::waitUntil([&] { return QGuiApplication::focusWindow() == w->windowHandle(); }))
      << "the compositor gave our window the focus";
  // The page takes keys once the browser widget and the document both have the focus;
  // the compositor's activation may land after the first request for it.
  ASSERT_TRUE(gui_test::waitUntil([&] {
    w->browser()->view()->setFocus();
    return w->browser()->view()->focusProxy()->hasFocus() &&
           gui_test::evaluateInPage(w->browser(), QStringLiteral("document.hasFocus()")).toBool();
  }));
  ASSERT_TRUE(gui_test::startPageKeyLog(w->browser())) << "the page took no key";
  ASSERT_TRUE(gui_test::pageKeyLog(w->browser()).isEmpty());

  // Its pace is bench/aids' to measure; here: keys arrive, and stop with the switch.
  constexpr int kPeriodMs = 100;
  w->enterAid()->setInterval(kPeriodMs);
  auto* check2 = qobject_cast<QCheckBox*>(w->control(QStringLiteral("Check2")));
  const auto count = [&](const QString& entry) {
    const QStringList log = gui_test::pageKeyLog(w->browser());
    return int(std::count_if(log.begin(), log.end(), [&](const QString& e) { return e.startsWith(entry); }));
  };
  const QString enter = QStringLiteral("down Enter Enter true");
  const QString mark = QStringLiteral("up Control ");
  // A key typed now reaches the page after every key typed before it.
  const auto markAndCount = [&](int marks) {
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Control);
    EXPECT_TRUE(gui_test::waitUntil([&] { return count(mark) == marks; })) << "mark " << marks;
    return count(enter);
  };
  check2->setChecked(true);
  EXPECT_TRUE(gui_test::waitUntil([&] { return count(enter) >= 5; })) << "the aid's keys reach the page";
  check2->setChecked(false);
  const int atSwitch = markAndCount(1);
  EXPECT_GE(atSwitch, 5);
  // While a timer of its period fires three times nothing more comes: its
  // keys would reach the page before the next mark.
  ASSERT_TRUE(timer_ticks::letTimerFire(kPeriodMs, 3));
  EXPECT_EQ(markAndCount(2), atSwitch) << "keys after the switch";
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
  gui_test::closeAllWindows();
}

}  // namespace

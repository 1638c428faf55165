// The Enter aid on a Wayland desktop (weston; the program has no X server):
// the keys go straight into our own focused page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QTest>
#include <QWebEngineView>

#include "core/Session.h"
#include "aids/AutoKeyAid.h"
#include "mainwindow/Form1.h"
#include "platform/WebBrowser.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"

namespace {

TEST(AidsOnWayland, EnterAidTypesIntoOurPageAtItsPace) {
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

  w->enterAid()->setInterval(100);
  auto* check2 = qobject_cast<QCheckBox*>(w->control(QStringLiteral("Check2")));
  check2->setChecked(true);
  QTest::qWait(10000);
  check2->setChecked(false);
  QTest::qWait(300);  // the last keys reach the page
  const int enters = int(gui_test::pageKeyLog(w->browser()).count(QStringLiteral("down Enter Enter true")));
  EXPECT_GE(enters, 99) << "of 100 ticks in 10 s";
  EXPECT_LE(enters, 101);
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();
  gui_test::closeAllWindows();
}

}  // namespace

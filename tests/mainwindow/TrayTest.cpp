#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "web/WebBrowser.h"

namespace {

// A real tray host on the test's X display.
class TrayHost {
 public:
  TrayHost() {
    m_process.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                              QStringLiteral("right"), QStringLiteral("--widthtype"),
                                              QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    m_started = m_process.waitForStarted(5000) &&
               gui_test::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
  }
  ~TrayHost() {
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) m_process.kill();
  }
  bool started() const { return m_started; }

 private:
  QProcess m_process;
  bool m_started = false;
};

using gui_test::xClick;

bool embedded(TrayIcon* tray) {
  const QRect g = tray->icon()->geometry();
  // Before the tray host takes the icon in, Qt reports it at 0,0.
  return tray->isAdded() && g.isValid() && g.width() > 0 && g.topLeft() != QPoint(0, 0);
}

class TrayTest : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::closeAllWindows(); }
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

// Runs first: no tray host has been started on this display yet.
TEST_F(TrayTest, WithoutATrayHostTheWindowWorks) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  Form1* window = gui_test::session().showDefaultWindow();
  ASSERT_TRUE(testServer().waitFor([](const RecordingHttpServer::Request& r) { return r.host == QLatin1String("qzone.qq.com"); }));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(TrayTest, EachMainWindowHasAnIconWhoseRightClickOpensTheDefaultTrayMenu) {
  TrayHost host;
  ASSERT_TRUE(host.started()) << "trayer did not provide a system tray";
  Form1* first = gui_test::session().showDefaultWindow();
  ASSERT_TRUE(gui_test::waitUntil([&] { return embedded(first->tray()); }, 10000));
  EXPECT_EQ(first->tray()->icon()->toolTip(), QStringLiteral("Tovik工作室"));

  // Left clicks change nothing.
  xClick(first->tray()->icon()->geometry().center(), 1);
  gui_test::xRoundTrip();
  EXPECT_FALSE(first->popup(QStringLiteral("Mnu_Menu"))->isVisible());

  // The press raises the window, and only the release opens the menu.
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  const QPoint icon = first->tray()->icon()->geometry().center();
  QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xdotool mousemove %1 %2; sleep 0.2; xdotool mousedown 3")
                                                                     .arg(icon.x())
                                                                     .arg(icon.y())});
  EXPECT_TRUE(gui_test::waitUntil([&] { return first->isActiveWindow(); }, 10000)) << "raised on the press";
  gui_test::xRoundTrip();
  EXPECT_FALSE(first->popup(QStringLiteral("Mnu_Menu"))->isVisible()) << "no menu before the release";
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("3")});
  ASSERT_TRUE(gui_test::waitUntil([&] { return first->popup(QStringLiteral("Mnu_Menu"))->isVisible(); }, 10000));
  first->popup(QStringLiteral("Mnu_Menu"))->close();

  // A page's new window brings its own icon; its right click opens the default window's menu.
  WebBrowser* target = nullptr;
  bool cancel = false;
  first->WebBrowser1_NewWindow2(&target, &cancel);
  ASSERT_EQ(gui_test::session().mainWindows().size(), 2);
  Form1* second = gui_test::session().mainWindows().at(1);
  ASSERT_TRUE(gui_test::waitUntil([&] { return embedded(second->tray()); }, 10000));
  EXPECT_NE(second->tray()->icon()->geometry(), first->tray()->icon()->geometry());
  xClick(second->tray()->icon()->geometry().center(), 3);
  ASSERT_TRUE(gui_test::waitUntil([&] { return first->popup(QStringLiteral("Mnu_Menu"))->isVisible(); }, 10000));
  EXPECT_FALSE(second->popup(QStringLiteral("Mnu_Menu"))->isVisible());
  first->popup(QStringLiteral("Mnu_Menu"))->close();

  // Closing a window removes its icon at once; "退出(&E)" removes it and closes.
  QPointer<TrayIcon> secondTray(second->tray());
  second->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(secondTray.isNull() || !secondTray->isAdded());
  TrayIcon* firstTray = first->tray();
  QPointer<Form1> guard(first);
  EXPECT_TRUE(firstTray->isAdded());
  first->item(QStringLiteral("aEND"))->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}


// The icon joins the tray after the window's first frame, not before it,
// and a window closed before then never leaves an icon behind.
TEST_F(TrayTest, TheIconComesAfterTheFirstFrameAndNotAfterAClose) {
  TrayHost host;
  ASSERT_TRUE(host.started()) << "trayer did not provide a system tray";
  Form1* first = gui_test::session().showDefaultWindow();
  EXPECT_FALSE(first->tray()->isAdded()) << "not before the window has drawn";
  ASSERT_TRUE(gui_test::waitUntil([&] { return embedded(first->tray()); }, 10000));

  // A page's new window, closed before the event loop ran once.
  WebBrowser* target = nullptr;
  bool cancel = false;
  first->WebBrowser1_NewWindow2(&target, &cancel);
  ASSERT_EQ(gui_test::session().mainWindows().size(), 2);
  QPointer<Form1> second = gui_test::session().mainWindows().at(1);
  QPointer<TrayIcon> secondTray = second->tray();
  second->close();
  // Past the latest time an icon waits for its window's first frame.
  gui_test::waitUntil([] { return false; }, 4000);
  EXPECT_TRUE(secondTray.isNull() || !secondTray->isAdded());
  EXPECT_TRUE(first->tray()->isAdded());
}

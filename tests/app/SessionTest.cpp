// The session: which main window is the default one, the restart, the
// windows' single instances, the one event filter, and the end of a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"

namespace {

// Each test uses the one shared session from gui_test, with a temporary drive and captured
// messages. TearDown closes every window and unmutes pages so that no state leaks into the next
// test.
class SessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gui_test::closeAllWindows();
    session.browserProfile().setPagesMuted(false);
  }
  TempDriveC drive;
  gui_test::MessageCapture messages;
  ProgramSession& session = gui_test::session();
};

TEST_F(SessionTest, RestartReplacesTheDefaultWindowAndLoadsTheStartAgain) {
  session.start();
  QPointer<Form1> old = session.defaultWindow();
  ASSERT_TRUE(old);
  // Unloading the start form posts its deletion, and sending the deferred deletes makes it take
  // effect before the restart.
  session.unloadStartupForm();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(session.startupForm(), nullptr);

  session.restart();
  Form1* fresh = session.defaultWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old.data()) << "the restart must not show the closed window again";
  EXPECT_TRUE(fresh->isVisible());
  EXPECT_NE(session.startupForm(), nullptr) << "the start ran again";
  EXPECT_EQ(session.mainWindows(), QList<Form1*>{fresh});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // QPointer goes null only once the old window is deleted, which needs the deferred deletes
  // processed.
  EXPECT_FALSE(old) << "the old window is gone";
}

TEST_F(SessionTest, APagesNewWindowIsAMainWindowButNeverTheDefault) {
  Form1* first = session.showDefaultWindow();
  EXPECT_EQ(session.showDefaultWindow(), first) << "one default window";
  Form1* popup = session.openMainWindow();
  popup->show();  // as a page's new window is
  EXPECT_EQ(session.mainWindows(), (QList<Form1*>{first, popup})) << "default first";
  EXPECT_EQ(session.defaultWindow(), first);

  first->close();
  EXPECT_EQ(session.defaultWindow(), nullptr) << "a closed window is no longer the default one";
  EXPECT_EQ(session.mainWindows(), QList<Form1*>{popup});
  Form1* next = session.showDefaultWindow();
  EXPECT_NE(next, popup) << "the pop-up does not become the default window";
  // The list keeps opening order, so after a restart of the default window the pop-up comes first.
  EXPECT_EQ(session.mainWindows(), (QList<Form1*>{popup, next}));
}

TEST_F(SessionTest, AWindowDeletedWithoutClosingLeavesTheSession) {
  Form1* first = session.showDefaultWindow();
  QPointer<Form1> popup = session.openMainWindow();
  // Deleting directly skips close, yet the session must still drop the window from its list.
  delete popup.data();
  EXPECT_EQ(session.mainWindows(), QList<Form1*>{first});
  // Events keep flowing through the one filter without reaching the deleted window.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  // The filter must still route events to the surviving window after another was deleted.
  QApplication::sendEvent(first, &key);
  delete first;
  EXPECT_EQ(session.defaultWindow(), nullptr);
  EXPECT_TRUE(session.mainWindows().isEmpty());
}

TEST_F(SessionTest, TheOneFilterHandsEachWindowItsOwnKeys) {
  Form1* first = session.showDefaultWindow();
  Form1* second = session.openMainWindow();
  second->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  const double before = first->browser()->page()->zoomFactor();
  second->browser()->view()->setFocus();
  // Ctrl+M goes to the second window. Muting is profile-wide, so it shows in the profile and in
  // every window's tray tooltip.
  QTest::keyClick(second->windowHandle(), Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(session.browserProfile().pagesMuted()) << "Ctrl+M in the second window";
  EXPECT_TRUE(first->tray()->icon()->toolTip().contains(QStringLiteral("Ctrl+M"))) << "every tray tip follows";
  EXPECT_TRUE(second->tray()->icon()->toolTip().contains(QStringLiteral("Ctrl+M")));
  // The second press toggles back. If both windows acted on one press, the two toggles would
  // cancel out and the first check would already fail.
  QTest::keyClick(second->windowHandle(), Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(session.browserProfile().pagesMuted()) << "handled once per press, not once per window";
  // A key in the second window leaves the first window's zoom as it was.
  EXPECT_EQ(first->browser()->page()->zoomFactor(), before);
}

TEST_F(SessionTest, TheSettingsSwitchesActOnTheDefaultWindowWithoutBringingItForward) {
  const struct {
    const char* box;
    const char* control;  // of the main window, hidden when the box is cleared
  } cases[] = {{"Check10", "Command01"}, {"Check6", "Check1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    // No main window yet: the switch makes one.
    INIsz* dialog = session.showSettings();
    auto* box = qobject_cast<QCheckBox*>(dialog->control(QString::fromLatin1(c.box)));
    ASSERT_NE(box, nullptr);
    // Checking then clearing makes sure a change is signalled even when the box started cleared.
    box->setChecked(true);
    box->setChecked(false);
    Form1* window = session.defaultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->control(QString::fromLatin1(c.control))->isHidden());
    EXPECT_EQ(session.mainWindows().size(), 1);
    // With a window there, the same one follows, no other is made, and the dialog keeps the focus.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    box->setChecked(true);
    EXPECT_FALSE(window->control(QString::fromLatin1(c.control))->isHidden());
    EXPECT_EQ(session.mainWindows(), QList<Form1*>{window});
    // An activation of the main window would show as X events queued by now.
    gui_test::xRoundTrip();
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    // Closing everything resets the next case, which again must start with no main window.
    gui_test::closeAllWindows();
  }
}

TEST_F(SessionTest, ToolWindowsAreSingleAndMadeAgainAfterClosing) {
  INIsz* dialog = session.showSettings();
  // showSettings returns the open dialog while there is one. After it is closed and deleted,
  // settings() is null and showSettings builds a new dialog.
  EXPECT_EQ(session.showSettings(), dialog);
  EXPECT_EQ(session.settings(), dialog);
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(session.settings(), nullptr);
  EXPECT_NE(session.showSettings(), nullptr);
}

TEST_F(SessionTest, EndingASessionDeletesEveryWindow) {
  gui_test::closeAllWindows();
  QPointer<Form1> window;
  QPointer<INIsz> dialog;
  {
    // A session of its own, so its destruction can be tested without ending the shared one.
    ProgramSession own;
    window = own.showDefaultWindow();
    dialog = own.showSettings();
    ASSERT_TRUE(window && dialog);
  }
  // Both pointers go null because ending the session deleted the windows it made.
  EXPECT_FALSE(window);
  EXPECT_FALSE(dialog);
}

}  // namespace

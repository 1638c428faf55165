#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/AppTitle.h"
#include "platform/desktop/MessageBox.h"
#include "support/GuiHelpers.h"

namespace {


// The real box, as the player sees it: OK only, the program's title, no icon.
TEST(MessageBox, OkOnlyWithTheProgramsTitleAndNoIcon) {
  struct Seen {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
    QString title, text;
  } seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {true, box->icon(), box->standardButtons(), box->windowTitle(), box->text()};
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(20);
  QTimer::singleShot(10000, [] {  // never hang the suite
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  msgbox::show(QStringLiteral("警告：测试"));
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(seen.title, appTitle());
  EXPECT_EQ(seen.text, QStringLiteral("警告：测试"));
}

// A window of the program's that keeps itself on top would hide a plain box:
// the box then keeps itself on top too, and lies over that window.
TEST(MessageBox, ComesAboveTheProgramsOwnOnTopWindows) {
  struct Case {
    const char* name;
    bool toolOnTop;
  } cases[] = {{"beside a tool window on top", true}, {"with no window on top", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget tool(nullptr, c.toolOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
    tool.resize(300, 200);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    bool found = false, boxOnTop = false, boxAboveTool = false, shooting = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
      if (shooting) return;  // the screenshot's wait runs this again
      if (!found && c.toolOnTop) {
        shooting = true;
        gui_test::screenshotIfAsked(QStringLiteral("box-over-a-window-on-top"));
        shooting = false;
      }
      found = true;
      boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      boxAboveTool = gui_test::xStackedAbove(box, &tool);
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    QTimer::singleShot(10000, [] {  // never hang the suite
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    msgbox::show(QStringLiteral("运行QQ失败"));
    ASSERT_TRUE(found);
    EXPECT_EQ(boxOnTop, c.toolOnTop);
    EXPECT_TRUE(boxAboveTool) << "the X server stacks the box over the window";
  }
}

}  // namespace

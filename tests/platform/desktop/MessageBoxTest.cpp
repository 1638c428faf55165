#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "core/AppTitle.h"
#include "platform/desktop/MessageBox.h"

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

}  // namespace

// Every menu item that does not open a page (those are checked one by one
// in Form1Test), triggered through its menu entry, does its own thing: two
// handlers swapped in the wiring make this fail.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <functional>

#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "settings_dialog/INIsz.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"
#include "tools/guanyu.h"
#include "tools/kjj.h"
#include "tools/tksjb.h"
#include "tools/tksjs.h"

namespace {

// The settings dialog is open on page `frame`, with slot `slot` (1..3) ticked, or none (0).
bool settingsOn(int frame, int slot = 0) {
  INIsz* d = gui_test::session().settings();
  if (!d || !d->isVisible()) return false;
  for (int f = 1; f <= 4; ++f)
    if (d->control(QStringLiteral("Frame%1").arg(f))->isVisible() != (f == frame)) return false;
  for (int s = 1; s <= 3; ++s)
    if (qobject_cast<QCheckBox*>(d->control(QStringLiteral("Check%1").arg(6 + s)))->isChecked() != (s == slot)) return false;
  return true;
}

// Exactly the tool window `index` (0 countdown list, 1 farm data, 2 about, 3 shortcut help) is open, and shown.
bool onlyToolOpen(int index) {
  ProgramSession& session = gui_test::session();
  const QWidget* open[] = {session.countdownList(), session.farmData(), session.about(), session.shortcutHelp()};
  for (int i = 0; i < 4; ++i)
    if ((open[i] != nullptr) != (i == index)) return false;
  return open[index]->isVisible();
}

TEST(MenuEffects, EveryItemDoesItsOwnThing) {
  const QString notInstalledLow = QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本过低！");
  const QString notInstalledOther = QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本不对应！");
  const struct {
    const char* item;
    std::function<bool(Form1*, const QStringList& messages)> done;
  } cases[] = {
      {"dl01", [](Form1*, const QStringList&) { return settingsOn(3, 1); }},  // no account stored: its slot opens
      {"dl02", [](Form1*, const QStringList&) { return settingsOn(3, 2); }},
      {"dl03", [](Form1*, const QStringList&) { return settingsOn(3, 3); }},
      {"dlzh", [](Form1*, const QStringList&) { return settingsOn(3); }},
      {"dlzhsz", [](Form1*, const QStringList&) { return settingsOn(3); }},
      {"qidong", [](Form1*, const QStringList&) { return settingsOn(1); }},
      {"gongju", [](Form1*, const QStringList&) { return settingsOn(2); }},
      {"VIPshezhi", [](Form1*, const QStringList&) { return settingsOn(4); }},
      {"ashezhi", [](Form1*, const QStringList&) { return settingsOn(1); }},  // as it opens: the first page
      {"djs", [](Form1*, const QStringList&) { return onlyToolOpen(0); }},
      {"adjs", [](Form1*, const QStringList&) { return onlyToolOpen(0); }},
      {"nmcsj", [](Form1*, const QStringList&) { return onlyToolOpen(1); }},
      {"ancsj", [](Form1*, const QStringList&) { return onlyToolOpen(1); }},
      {"gy", [](Form1*, const QStringList&) { return onlyToolOpen(2); }},
      {"aguany", [](Form1*, const QStringList&) { return onlyToolOpen(2); }},
      {"kjjsm", [](Form1*, const QStringList&) { return onlyToolOpen(3); }},
      {"qq", [&](Form1*, const QStringList& m) { return m == QStringList{notInstalledLow}; }},
      {"ayxqq", [&](Form1*, const QStringList& m) { return m == QStringList{notInstalledOther}; }},
      {"dly", [](Form1*, const QStringList& m) {  // no account seen on a personal page yet
         return m == QStringList{QStringLiteral("警告：未检测到有QQ帐号登录到QQ空间！")};
       }},
      {"zdh", [](Form1* w, const QStringList&) { return bool(w->windowState() & Qt::WindowMaximized); }},
      {"zxh", [](Form1* w, const QStringList&) { return bool(w->windowState() & Qt::WindowMinimized); }},
      {"zdgjkg", [](Form1* w, const QStringList&) {
         return w->control(QStringLiteral("Check1"))->isHidden() && w->item(QStringLiteral("zdgjkg"))->text() == QStringLiteral("打开自动工具");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    TempDriveC drive;
    qputenv("WINEPREFIX", drive.root().toLocal8Bit() + "/no-wine");
    gui_test::MessageCapture messages;
    Form1* w = gui_test::session().showDefaultWindow();
    w->showNormal();
    QAction* action = w->item(QString::fromLatin1(c.item));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(gui_test::waitUntil([&] { return c.done(w, messages.texts()); }, 5000));
    gui_test::closeAllWindows();
  }
}

TEST(MenuEffects, BothExitItemsCloseTheWindow) {
  for (const char* name : {"end", "aEND"}) {
    SCOPED_TRACE(name);
    TempDriveC drive;
    QPointer<Form1> w = gui_test::session().showDefaultWindow();
    w->item(QString::fromLatin1(name))->trigger();
    EXPECT_TRUE(gui_test::waitUntil([&] { return w.isNull() || !w->isVisible(); }, 5000));
    gui_test::closeAllWindows();
  }
}

}  // namespace

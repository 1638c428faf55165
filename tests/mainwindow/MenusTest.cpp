/*
 * These tests check the main window's menus against a fixed design. walk flattens a menu tree into
 * text lines, and each test compares those lines with an expected list. One test gathers every
 * shortcut across the menu bar and both pop-ups. Another checks that every label naming an F-key
 * as "(&Fn)" has a matching row in window_keys::table. Before each test the fixture creates drive
 * C and shows the default window; TearDown closes all windows.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "mainwindow/WindowKeys.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"

namespace {

// What a menu shows: "name|caption|shortcut", ">" opens a submenu, "-" is a separator.
QStringList walk(const QList<QAction*>& actions, const QString& indent = QString()) {
  // Children come right after their parent's line with two more spaces per level, so "qqmuchang"
  // under qtdly under zh starts with four spaces.
  QStringList out;
  for (QAction* a : actions) {
    // A separator's line has only its object name and "-", with no text or shortcut.
    if (a->isSeparator()) {
      out << indent + a->objectName() + QStringLiteral("|-");
      continue;
    }
    // An empty shortcut still leaves its trailing "|", as in "dlzh|登录帐号设置(&D)|". A key shown after
    // a tab inside the text, such as "\tCtrl+M", belongs to the caption, not the shortcut.
    out << indent + a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|') +
               a->shortcut().toString() + (a->menu() ? QStringLiteral("|>") : QString());
    if (a->menu()) out << walk(a->menu()->actions(), indent + QStringLiteral("  "));
  }
  return out;
}

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { window = gui_test::session().showDefaultWindow(); }
  void TearDown() override { gui_test::closeAllWindows(); }
  // As a member, drive exists before SetUp shows the window and is destroyed only after TearDown
  // has closed it.
  TempDriveC drive;
  // The fixture does not own the window; TearDown's closeAllWindows disposes of it.
  Form1* window = nullptr;
};

}  // namespace

TEST_F(MenusTest, MenuBarMatchesTheDesign) {
  const QStringList expected = {
      "zh|帐号登录(&D)||>",
      "  dl01|自定义1|F1",  // captions replaced at load by the stored display names
      "  dl02|自定义2|F2",
      "  dl03|自定义3|F3",
      "  a|-",
      "  dlzh|登录帐号设置(&D)|",
      "  g|-",
      "  dly|一键登录页(&L)|F7",
      "  ncdl|农场登录页(&N)|F8",
      "  kjdl|空间登录页(&K)|Del",
      "  qtdly|其他登录页(&Q)||>",
      "    qqmuchang|QQ牧  场(&M)|",
      "    qqhuateng|QQ花  藤(&H)|",
      "    qqrzc|QQ忍者村(&Z)|",
      "shuaxin|刷新网页(&F5)|",
      "GNshezhi|功能设置(&S)||>",
      "  qidong|启动设置(&Q)|",
      "  gongju|工具设置(&G)|",
      "  dlzhsz|登录帐号设置(&D)|",
      "  VIPshezhi|VIP设置(&V)|",
      "gj|Tovik工具包(&G)||>",
      "  djs|装扮倒计时(&D)|F4",
      "  nmcsj|农牧场数据(&J)|F6",
      "  d|-",
      "  zhenduan|QQ空间小诊所(&Z)|",
      "  c|-",
      "  qq|运行QQ|F12",
      "ck|窗口(&C)||>",
      "  zdh|最大化(&D)|",
      "  zxh|最小化(&X)|",
      "  zhck|-",
      "  zhck1|帐号1窗口(&1)|",
      "  zhck2|帐号2窗口(&2)|",
      "  zhck3|帐号3窗口(&3)|",
      // The page's own commands, each with the window's key beside it (not its shortcut).
      "  ym|-",
      "  wy|网页(&W)||>",
      "    jingyin|静音(&M)\tCtrl+M|",
      "    fangda|放大(&I)\tCtrl+=|",
      "    suoxiao|缩小(&O)\tCtrl+-|",
      "    shiji|实际大小(&R)\tCtrl+0|",
      "    wya|-",
      "    quanping|全屏(&F)\tF11|",
      "    jietu|保存网页截图(&S)\tCtrl+Shift+S|",
      "  b|-",
      "  end|退出(&T)|",
      "bz|帮助(&H)||>",
      "  sm|快捷(&S)||>",
      "    kjjsm| 快 捷 键 说 明 (&K)|",
      "    kscd|添加到开始菜单(&C)|",
      "  gy|关于(&G)|",
      "zdgjkg|关闭自动工具|",
  };
  // The lists are compared in order, so moving, adding or removing any item anywhere in the tree
  // fails the test.
  EXPECT_EQ(walk(window->menuBar()->actions()), expected);
  // The menu bar shows exactly seven entries; the pop-ups are never on it.
  EXPECT_EQ(window->menuBar()->actions().size(), 7);
}

TEST_F(MenusTest, PopupMenusMatchTheDesign) {
  EXPECT_EQ(window->popup(QStringLiteral("yj"))->title(), QStringLiteral("右键"));
  EXPECT_EQ(walk(window->popup(QStringLiteral("yj"))->actions()),
            (QStringList{"bht|后 退|", "bqj|前 进|", "bsx|刷 新|", "ba|-", "bqqkj|QQ空间|", "bqqnc|QQ农场|", "bqqmc|QQ牧场|"}));
  EXPECT_EQ(window->popup(QStringLiteral("Mnu_Menu"))->title(), QStringLiteral("托盘"));
  EXPECT_EQ(walk(window->popup(QStringLiteral("Mnu_Menu"))->actions()),
            (QStringList{"aDRAVO|官网(&X)|", "ab|-", "agongj|工具(&G)||>", "  adjs|装扮倒计时(&D)|",
                         "  ancsj|农牧场数据(&S)|", "  a0a|-", "  ayxqq|运行QQ(&Y)|", "ashezhi|设置(&S)|",
                         "aguany|关于(&Y)|", "azhck|帐号窗口(&Z)||>", "  azhck1|帐号1窗口(&1)|", "  azhck2|帐号2窗口(&2)|",
                         "  azhck3|帐号3窗口(&3)|", "a0|-", "aEND|退出(&E)|"}));
}

TEST_F(MenusTest, OnlyTheDesignedKeysAreShortcuts) {
  QStringList keys;
  // A std::function lets the lambda call itself for submenus; a plain lambda cannot name itself.
  std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (!a->shortcut().isEmpty()) keys << a->shortcut().toString();
      if (a->menu()) collect(a->menu()->actions());
    }
  };
  collect(window->menuBar()->actions());
  collect(window->popup(QStringLiteral("yj"))->actions());
  collect(window->popup(QStringLiteral("Mnu_Menu"))->actions());
  // Sorting makes the result independent of traversal order, and the sort is by string, so "F12"
  // comes before "F2". Duplicates are kept, so one key set on two actions fails the test.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"Del", "F1", "F12", "F2", "F3", "F4", "F6", "F7", "F8"}));
}

// 刷新网页(&F5) names a key without the key being its shortcut: the key table
// says where that key is answered, so the label never promises a key nobody takes.
TEST_F(MenusTest, AnItemWhoseLabelNamesAKeyHasThatKeyInTheKeyTable) {
  // Only "(&F" plus digits matches, and its key name is captured: "刷新网页(&F5)" gives "F5", while
  // "(&D)" does not match.
  const QRegularExpression namesKey(QStringLiteral("\\(&(F\\d+)\\)"));
  int labelsNamingKeys = 0;
  std::function<void(const QList<QAction*>&)> check = [&](const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      // A parent is recursed into and then also checked for its own caption.
      if (a->menu()) check(a->menu()->actions());
      const QRegularExpressionMatch m = namesKey.match(a->text());
      if (!m.hasMatch()) continue;
      ++labelsNamingKeys;
      const auto& rows = window_keys::table();
      const bool answered = std::any_of(rows.begin(), rows.end(), [&](const window_keys::Key& row) {
        // A row answers the label only when its menuItem equals the action's object name, it needs
        // no modifier, and its key's text equals the captured name.
        return a->objectName() == QLatin1String(row.menuItem) && row.modifiers == Qt::NoModifier &&
               QKeySequence(row.key).toString() == m.captured(1);
      });
      EXPECT_TRUE(answered) << a->objectName().toStdString() << " " << a->text().toStdString();
    }
  };
  // Only the menu bar is searched; the pop-up menus are not checked here.
  check(window->menuBar()->actions());
  // This stops the test from passing without checking anything if no caption matches the pattern.
  EXPECT_GT(labelsNamingKeys, 0);
}

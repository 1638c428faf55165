#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <string>
#include <set>

#include "mainwindow/WindowKeys.h"

using browser_commands::Command;
using window_keys::Stage;

namespace {

std::string keyName(int key, Qt::KeyboardModifiers mods) {
  return "key " + std::to_string(key) + " modifiers " + std::to_string(int(mods));
}

const char* stageName(Stage stage) {
  switch (stage) {
    case Stage::BeforePage: return "before the page";
    case Stage::AfterPage: return "after the page";
    case Stage::MenuItem: return "menu item";
  }
  return "?";
}

// What a key is at each stage of its way: the command, and the menu item for the menus' keys.
TEST(WindowKeys, EveryKeyWhereItActsAndWhatItDoes) {
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                              pad = Qt::KeypadModifier, none = Qt::NoModifier;
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    Command before, after, menu;  // at each stage; None where it is nothing
    const char* item;             // the menu item a menu key triggers
  } cases[] = {
      {Qt::Key_M, ctrl, Command::ToggleMute, Command::None, Command::None, ""},
      {Qt::Key_M, ctrl | shift, Command::None, Command::None, Command::None, ""},
      {Qt::Key_M, none, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Equal, ctrl, Command::ZoomIn, Command::None, Command::None, ""},
      {Qt::Key_Plus, ctrl | shift, Command::ZoomIn, Command::None, Command::None, ""},  // "+" is Shift+= on most layouts
      {Qt::Key_Plus, ctrl | pad, Command::ZoomIn, Command::None, Command::None, ""},
      {Qt::Key_Minus, ctrl, Command::ZoomOut, Command::None, Command::None, ""},
      {Qt::Key_Minus, ctrl | pad, Command::ZoomOut, Command::None, Command::None, ""},
      {Qt::Key_Minus, ctrl | shift, Command::None, Command::None, Command::None, ""},
      {Qt::Key_0, ctrl, Command::ZoomReset, Command::None, Command::None, ""},
      {Qt::Key_0, ctrl | pad, Command::ZoomReset, Command::None, Command::None, ""},
      {Qt::Key_0, ctrl | alt, Command::None, Command::None, Command::None, ""},
      {Qt::Key_S, ctrl | shift, Command::SaveScreenshot, Command::None, Command::None, ""},
      {Qt::Key_S, ctrl, Command::None, Command::None, Command::None, ""},  // the page's own Ctrl+S stays the page's
      // Only the page's leftover keys reload and move in the history.
      {Qt::Key_F5, none, Command::None, Command::Reload, Command::None, ""},
      {Qt::Key_F5, ctrl, Command::None, Command::None, Command::None, ""},
      {Qt::Key_F5, shift, Command::None, Command::None, Command::None, ""},
      {Qt::Key_F5, alt, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Left, alt, Command::None, Command::GoBack, Command::None, ""},
      {Qt::Key_Right, alt, Command::None, Command::GoForward, Command::None, ""},
      {Qt::Key_Left, none, Command::None, Command::None, Command::None, ""},  // the page's arrows stay the game's
      {Qt::Key_Right, none, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Left, alt | shift, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Left, alt | ctrl, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Left, alt | pad, Command::None, Command::None, Command::None, ""},  // the keypad's arrow with Alt types a character code on Windows
      {Qt::Key_Backspace, none, Command::None, Command::None, Command::None, ""},  // a game's or a field's key, not back
      {Qt::Key_R, ctrl, Command::None, Command::None, Command::None, ""},
      // The menus' keys: whatever the page does with them.
      {Qt::Key_F1, none, Command::None, Command::None, Command::MenuItem, "dl01"},
      {Qt::Key_F2, none, Command::None, Command::None, Command::MenuItem, "dl02"},
      {Qt::Key_F3, none, Command::None, Command::None, Command::MenuItem, "dl03"},
      {Qt::Key_F4, none, Command::None, Command::None, Command::MenuItem, "djs"},
      {Qt::Key_F6, none, Command::None, Command::None, Command::MenuItem, "nmcsj"},
      {Qt::Key_F7, none, Command::None, Command::None, Command::MenuItem, "dly"},
      {Qt::Key_F8, none, Command::None, Command::None, Command::MenuItem, "ncdl"},
      {Qt::Key_F12, none, Command::None, Command::None, Command::MenuItem, "qq"},
      // Delete edits a text field: the login page only when the page or box leaves it alone.
      {Qt::Key_Delete, none, Command::None, Command::MenuItem, Command::None, "kjdl"},
      {Qt::Key_F8, ctrl, Command::None, Command::None, Command::None, ""},
      {Qt::Key_Delete, shift, Command::None, Command::None, Command::None, ""},
      {Qt::Key_F9, none, Command::None, Command::None, Command::None, ""},
      {Qt::Key_F10, none, Command::None, Command::None, Command::None, ""},
      {Qt::Key_F11, none, Command::None, Command::ToggleFullScreen, Command::None, ""},
      {Qt::Key_F11, shift, Command::None, Command::None, Command::None, ""},
      // Esc leaves full screen before the page sees it (the window lets it through otherwise).
      {Qt::Key_Escape, none, Command::ExitFullScreen, Command::None, Command::None, ""},
      {Qt::Key_Escape, shift, Command::None, Command::None, Command::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(keyName(c.key, c.mods));
    const std::pair<Stage, Command> stages[] = {
        {Stage::BeforePage, c.before}, {Stage::AfterPage, c.after}, {Stage::MenuItem, c.menu}};
    for (const auto& [stage, expected] : stages) {
      const window_keys::Key* row = window_keys::find(stage, c.key, c.mods);
      EXPECT_EQ(row ? row->command : Command::None, expected) << stageName(stage);
      if (row && row->command == Command::MenuItem) {
        EXPECT_STREQ(row->menuItem, c.item);
      }
    }
    if (*c.item) {
      const QString item = QString::fromLatin1(c.item);
      EXPECT_EQ(window_keys::menuShortcut(item), c.key);
      EXPECT_EQ(window_keys::shortcutAfterPage(item), c.after == Command::MenuItem);
    }
  }
}

// One answer per key and stage, and each menu item at most one key: a second
// row would be dead or would make the menu's shortcut disagree with the dispatcher.
TEST(WindowKeys, NoKeyIsDecidedTwice) {
  std::set<std::tuple<int, int, int>> seen;
  std::set<std::string> items;
  for (const window_keys::Key& row : window_keys::table()) {
    SCOPED_TRACE(keyName(row.key, row.modifiers));
    EXPECT_TRUE(seen.insert({int(row.stage), row.key, int(row.modifiers)}).second);
    if (row.stage == Stage::MenuItem) {
      EXPECT_EQ(row.command, Command::MenuItem);
    }
    EXPECT_FALSE(row.command == Command::MenuItem && row.stage == Stage::BeforePage)
        << "a menu item's key before the page would take the page's keys";
    if (row.command == Command::MenuItem) {
      EXPECT_TRUE(items.insert(row.menuItem).second) << row.menuItem;
    }
  }
  EXPECT_EQ(window_keys::menuShortcut(QStringLiteral("shuaxin")), 0) << "F5 is answered after the page, not by the item";
}

// The help lists every key the window answers: each row of the table is a
// key of some help row, written as the help writes it.
TEST(WindowKeys, TheHelpListsEveryKeyOfTheTable) {
  const QList<window_keys::HelpRow> help = window_keys::helpRows();
  QStringList helpKeys;
  for (const window_keys::HelpRow& row : help) {
    EXPECT_FALSE(row.what.isEmpty());
    EXPECT_FALSE(row.keys.isEmpty()) << row.what.toStdString();
    helpKeys << row.keys.split(QStringLiteral("  "));
  }
  // A key typed another way ("+" with Shift is "=") counts when its command's first key is listed.
  for (const window_keys::Key& row : window_keys::table()) {
    const QString text = row.key == Qt::Key_Delete ? QStringLiteral("Delete(Del)") : window_keys::keyText(row.key, row.modifiers);
    const bool sameCommandListed = std::any_of(window_keys::table().begin(), window_keys::table().end(), [&](const window_keys::Key& other) {
      const QString otherText = window_keys::keyText(other.key, other.modifiers);
      const bool same = row.command == Command::MenuItem ? QLatin1String(other.menuItem) == QLatin1String(row.menuItem)
                                                         : other.command == row.command;
      return same && helpKeys.contains(otherText);
    });
    EXPECT_TRUE(helpKeys.contains(text) || sameCommandListed) << text.toStdString();
  }
  // Del opens the Qzone login page (kjdl), as the menu says.
  const auto del = std::find_if(help.begin(), help.end(), [](const window_keys::HelpRow& r) { return r.keys == QLatin1String("Delete(Del)"); });
  ASSERT_NE(del, help.end());
  EXPECT_EQ(del->what, QStringLiteral("空间登录页"));
}

TEST(WindowKeys, KeysAreWrittenAsThePlayerReadsThem) {
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
  } cases[] = {
      {Qt::Key_F5, Qt::NoModifier, "F5"},          {Qt::Key_F12, Qt::NoModifier, "F12"},
      {Qt::Key_M, Qt::ControlModifier, "Ctrl+M"},  {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+S"},
      {Qt::Key_Equal, Qt::ControlModifier, "Ctrl+="}, {Qt::Key_Left, Qt::AltModifier, "Alt+←"},
      {Qt::Key_Delete, Qt::NoModifier, "Del"},     {Qt::Key_Escape, Qt::NoModifier, "Esc"},
  };
  for (const auto& c : cases) EXPECT_EQ(window_keys::keyText(c.key, c.mods), QString::fromUtf8(c.text)) << c.text;
}

}  // namespace

#include <gtest/gtest.h>

#include "mainwindow/BrowserCommands.h"

using browser_commands::Command;

TEST(BrowserCommandKeys, WhichKeyIsWhichCommand) {
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                              pad = Qt::KeypadModifier, none = Qt::NoModifier;
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    Command expected;
  } cases[] = {
      {Qt::Key_M, ctrl, Command::ToggleMute},
      {Qt::Key_M, ctrl | shift, Command::None},
      {Qt::Key_M, none, Command::None},
      {Qt::Key_Equal, ctrl, Command::ZoomIn},
      {Qt::Key_Plus, ctrl | shift, Command::ZoomIn},  // "+" is Shift+= on most layouts
      {Qt::Key_Plus, ctrl | pad, Command::ZoomIn},
      {Qt::Key_Minus, ctrl, Command::ZoomOut},
      {Qt::Key_Minus, ctrl | pad, Command::ZoomOut},
      {Qt::Key_Minus, ctrl | shift, Command::None},
      {Qt::Key_0, ctrl, Command::ZoomReset},
      {Qt::Key_0, ctrl | pad, Command::ZoomReset},
      {Qt::Key_0, ctrl | alt, Command::None},
      {Qt::Key_S, ctrl | shift, Command::SaveScreenshot},
      {Qt::Key_S, ctrl, Command::None},  // the page's own Ctrl+S stays the page's
      {Qt::Key_F8, none, Command::None},  // F-keys are menu items
      {Qt::Key_F5, ctrl, Command::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browser_commands::forKey(c.key, c.mods), c.expected) << "key " << c.key << " mods " << int(c.mods);
}

// Only the page's leftover keys reload and move in the history; the same
// keys reaching the window anywhere else are no command.
TEST(BrowserCommandKeys, KeysThePageLeftAreReloadBackAndForward) {
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier,
                              pad = Qt::KeypadModifier, none = Qt::NoModifier;
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    Command expected;
  } cases[] = {
      {Qt::Key_F5, none, Command::Reload},
      {Qt::Key_F5, ctrl, Command::None},
      {Qt::Key_F5, shift, Command::None},
      {Qt::Key_F5, alt, Command::None},
      {Qt::Key_Left, alt, Command::GoBack},
      {Qt::Key_Right, alt, Command::GoForward},
      {Qt::Key_Left, none, Command::None},  // the page's arrows stay the game's
      {Qt::Key_Right, none, Command::None},
      {Qt::Key_Left, alt | shift, Command::None},
      {Qt::Key_Left, alt | ctrl, Command::None},
      {Qt::Key_Left, alt | pad, Command::None},  // the keypad's arrow with Alt types a character code on Windows
      {Qt::Key_Backspace, none, Command::None},  // a game's or a field's key, not back
      {Qt::Key_R, ctrl, Command::None},
      {Qt::Key_F8, none, Command::None},  // menu items answer the F-keys
      {Qt::Key_M, ctrl, Command::None},   // the window's own commands are taken before the page
  };
  for (const auto& c : cases) {
    EXPECT_EQ(browser_commands::forPageKey(c.key, c.mods), c.expected) << "key " << c.key << " mods " << int(c.mods);
    if (c.expected != Command::None) {
      EXPECT_EQ(browser_commands::forKey(c.key, c.mods), Command::None) << "key " << c.key << " must wait for the page";
    }
  }
}

TEST(BrowserCommandKeys, CtrlWheelZoomsOtherTurnsScroll) {
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, 120), Command::ZoomIn);
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, -120), Command::ZoomOut);
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, 0), Command::None);  // a sideways turn
  EXPECT_EQ(browser_commands::forWheel(Qt::NoModifier, 120), Command::None);
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier | Qt::ShiftModifier, 120), Command::None);
}

TEST(BrowserCommandKeys, ZoomCommandsStepFromTheCurrentFactor) {
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomIn, 1.0), 1.1);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomOut, 1.0), 0.9);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomReset, 2.5), 1.0);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ToggleMute, 1.5), 1.5);
}

/*
 * Checks the pure mapping from input to browser commands. forWheel turns a Ctrl-only wheel turn
 * into a zoom direction by the sign of its delta. zoomAfter gives the zoom factor that a command
 * leaves.
 */
#include <gtest/gtest.h>

#include "mainwindow/BrowserCommands.h"

using browser_commands::Command;

TEST(BrowserCommandKeys, CtrlWheelZoomsOtherTurnsScroll) {
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, 120), Command::ZoomIn);
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, -120), Command::ZoomOut);
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier, 0), Command::None);  // a sideways turn
  EXPECT_EQ(browser_commands::forWheel(Qt::NoModifier, 120), Command::None);
  // Any modifier beyond Ctrl alone gives no command.
  EXPECT_EQ(browser_commands::forWheel(Qt::ControlModifier | Qt::ShiftModifier, 120), Command::None);
}

TEST(BrowserCommandKeys, ZoomCommandsStepFromTheCurrentFactor) {
  // One step from 1.0 is 0.1 either way. A reset gives 1.0 from any factor, and a non-zoom command
  // keeps the factor it was given.
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomIn, 1.0), 1.1);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomOut, 1.0), 0.9);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ZoomReset, 2.5), 1.0);
  EXPECT_DOUBLE_EQ(browser_commands::zoomAfter(Command::ToggleMute, 1.5), 1.5);
}

#pragma once

#include <Qt>

// What a main window's keys (WindowKeys) and wheel turns command, and what a
// zoom command makes of the page's zoom: decided here without a browser,
// carried out by the window on its own view.
namespace browser_commands {

// MenuItem: the key is a menu item's shortcut, carried out by the item.
enum class Command {
  None, ToggleMute, ZoomIn, ZoomOut, ZoomReset, SaveScreenshot, Reload, GoBack, GoForward,
  ToggleFullScreen, ExitFullScreen, MenuItem
};

// Ctrl and the wheel zoom in (away from the user) or out; other turns scroll.
Command forWheel(Qt::KeyboardModifiers modifiers, int angleDeltaY);
// The zoom factor after `command` from `current`; `current` for a command that is not a zoom.
double zoomAfter(Command command, double current);

}  // namespace browser_commands

#pragma once

#include <Qt>

// Which key or wheel turn in a main window is a browser command, and what
// a zoom command makes of the page's zoom: decided here without a browser,
// carried out by the window on its own view.
namespace browser_commands {

enum class Command { None, ToggleMute, ZoomIn, ZoomOut, ZoomReset, SaveScreenshot, Reload, GoBack, GoForward };

// Ctrl+M mute, Ctrl+= / Ctrl++ (with or without Shift) zoom in, Ctrl+-
// zoom out, Ctrl+0 zoom reset, Ctrl+Shift+S screenshot; the keypad's keys
// count as the main ones. The F-keys are menu items, not browser commands.
Command forKey(int key, Qt::KeyboardModifiers modifiers);
// A key the page was given and left alone (no preventDefault), answered as
// the system's browser control answered it in its page: F5 reloads, Alt+Left
// goes back, Alt+Right forward, with exactly those modifiers. Nothing else:
// Backspace (back) and Ctrl+R are left to the page, where a game or a text
// field may want them, and the menus' F-keys never get this far.
Command forPageKey(int key, Qt::KeyboardModifiers modifiers);
// Ctrl and the wheel zoom in (away from the user) or out; other turns scroll.
Command forWheel(Qt::KeyboardModifiers modifiers, int angleDeltaY);
// The zoom factor after `command` from `current`; `current` for a command that is not a zoom.
double zoomAfter(Command command, double current);

}  // namespace browser_commands

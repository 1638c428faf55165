#include "mainwindow/BrowserCommands.h"

#include "mainwindow/ZoomSteps.h"

namespace browser_commands {

Command forKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
  if (ctrl && key == Qt::Key_M) return Command::ToggleMute;
  if ((ctrl || ctrlShift) && (key == Qt::Key_Equal || key == Qt::Key_Plus)) return Command::ZoomIn;
  if (ctrl && key == Qt::Key_Minus) return Command::ZoomOut;
  if (ctrl && key == Qt::Key_0) return Command::ZoomReset;
  if (ctrlShift && key == Qt::Key_S) return Command::SaveScreenshot;
  return Command::None;
}

Command forPageKey(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers == Qt::NoModifier && key == Qt::Key_F5) return Command::Reload;
  if (modifiers == Qt::AltModifier && key == Qt::Key_Left) return Command::GoBack;
  if (modifiers == Qt::AltModifier && key == Qt::Key_Right) return Command::GoForward;
  return Command::None;
}

Command forWheel(Qt::KeyboardModifiers modifiers, int angleDeltaY) {
  if (modifiers != Qt::ControlModifier || angleDeltaY == 0) return Command::None;
  return angleDeltaY > 0 ? Command::ZoomIn : Command::ZoomOut;
}

double zoomAfter(Command command, double current) {
  switch (command) {
    case Command::ZoomIn:
      return zoom_steps::in(current);
    case Command::ZoomOut:
      return zoom_steps::out(current);
    case Command::ZoomReset:
      return 1.0;
    default:
      return current;
  }
}

}  // namespace browser_commands

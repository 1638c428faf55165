#include "mainwindow/BrowserCommands.h"

#include "mainwindow/ZoomSteps.h"

namespace browser_commands {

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

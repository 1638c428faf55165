#pragma once

#include <QString>

class QWindow;

// Hands the window manager the activation token a launch got from the
// desktop, so the next window shown may take the front instead of being
// held back by focus-stealing prevention.
namespace window_activation {
// The token the launcher put in this process's environment: XDG_ACTIVATION_TOKEN
// (Wayland) or DESKTOP_STARTUP_ID (X11); empty without one. Read it before the
// application object exists: the X11 plugin takes the variable out at start.
QString launchToken();
// Call right before making the window that answers a launch.
void useToken(const QString& token);
// Names the token on the window itself (_NET_STARTUP_ID on X11), which the
// window manager reads when the window maps. Call after the window is made,
// before it is shown.
void markWindow(QWindow* window, const QString& token);
}  // namespace window_activation

#pragma once

// Whether the desktop hosts tray icons as StatusNotifier items over D-Bus
// (KDE Plasma, GNOME with the AppIndicator extension, Xfce and most current
// panels) rather than as XEmbed windows: a watcher on the session bus with a
// host registered, the same test Qt makes when it picks its tray backend.
namespace status_notifier {

bool hostPresent();

}  // namespace status_notifier

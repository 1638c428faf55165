#pragma once

#include <QString>

class QSystemTrayIcon;

// Posts a desktop notification: through the freedesktop notification
// service on the session bus; where there is none, as the tray icon's
// message when one is shown; otherwise nothing (no error: the program's own
// message box still tells the player).
namespace desktop_notifier {

void notify(const QString& title, const QString& body, QSystemTrayIcon* tray = nullptr);

}  // namespace desktop_notifier

#pragma once

#include <QString>
#include <functional>

class QSystemTrayIcon;

// Posts a desktop notification: through the freedesktop notification
// service on the session bus; where there is none, as the tray icon's
// message when one is shown; otherwise nothing, and the result says so, so
// that the caller can tell the player another way.
namespace desktop_notifier {

bool notify(const QString& title, const QString& body, QSystemTrayIcon* tray = nullptr);

// The same with one action the player may choose on the notification
// (`actionLabel`, e.g. "打开文件夹"): `onAction` runs when it is chosen. Where
// the service shows no actions, or there is only the tray, the body alone is shown.
bool notify(const QString& title, const QString& body, QSystemTrayIcon* tray, const QString& actionLabel,
            std::function<void()> onAction);

}  // namespace desktop_notifier

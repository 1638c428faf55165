#include "platform/desktop/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace desktop_notifier {

void notify(const QString& title, const QString& body, QSystemTrayIcon* tray) {
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service,
                                                       QStringLiteral("Notify"));
    call << QStringLiteral("Morvane") << uint(0) << QStringLiteral("morvane") << title << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("morvane")}} << int(-1);
    bus.asyncCall(call);  // never wait on the desktop
    return;
  }
  if (tray && tray->isVisible() && QSystemTrayIcon::supportsMessages()) tray->showMessage(title, body);
}

}  // namespace desktop_notifier

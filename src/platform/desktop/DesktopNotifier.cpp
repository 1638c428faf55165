#include "platform/desktop/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QObject>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace desktop_notifier {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The actions of the notifications still shown, by the id the service gave
// them; what the service reports of an id of another program's is passed over.
class ActionListener : public QObject {
  Q_OBJECT
 public:
  static ActionListener& instance() {
    static auto* listener = new ActionListener;
    return *listener;
  }
  void keep(uint id, std::function<void()> action) {
    // A service that never reports closed ones cannot make the table grow without end.
    if (m_actions.size() >= 64) m_actions.clear();
    m_actions.insert(id, std::move(action));
  }

 public slots:
  void actionInvoked(uint id, const QString& key) {
    if (key != QLatin1String("default") && key != QLatin1String("open")) return;
    const auto action = m_actions.take(id);
    if (action) action();
  }
  void closed(uint id, uint) { m_actions.remove(id); }

 private:
  ActionListener() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
  }
  QHash<uint, std::function<void()>> m_actions;
};

bool serviceRuns(QDBusConnection& bus) {
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService);
}

}  // namespace

bool notify(const QString& title, const QString& body, QSystemTrayIcon* tray) {
  return notify(title, body, tray, QString(), nullptr);
}

bool notify(const QString& title, const QString& body, QSystemTrayIcon* tray, const QString& actionLabel,
            std::function<void()> onAction) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (serviceRuns(bus)) {
    QStringList actions;
    if (onAction) {
      ActionListener::instance();  // listening before the notification can be clicked
      actions = {QStringLiteral("default"), actionLabel, QStringLiteral("open"), actionLabel};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Morvane") << uint(0) << QStringLiteral("morvane") << title << body << actions
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("morvane")}} << int(-1);
    QDBusPendingCall pending = bus.asyncCall(call);  // never wait on the desktop
    if (onAction) {
      auto* watcher = new QDBusPendingCallWatcher(pending);
      QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                       [action = std::move(onAction)](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<uint> reply = *done;
                         if (reply.isValid()) ActionListener::instance().keep(reply.value(), action);
                         done->deleteLater();
                       });
    }
    return true;
  }
  if (tray && tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
    tray->showMessage(title, body);
    return true;
  }
  return false;
}

}  // namespace desktop_notifier

#include "DesktopNotifier.moc"

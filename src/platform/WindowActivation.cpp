#include "platform/WindowActivation.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

namespace window_activation {

QString launchToken() {
  const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
  return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

void useToken(const QString& token) {
  if (token.isEmpty()) return;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    // The X11 plugin puts its start-up id on the next top-level window it
    // maps (_NET_STARTUP_ID) and then tells the launcher the start is over.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return;
    using SetStartupId = void (*)(const char*);
    using AnyFunction = void (*)();  // what any function pointer may pass through
    const auto generic = reinterpret_cast<AnyFunction>(native->nativeResourceFunctionForIntegration("setstartupid"));
    if (const auto set = reinterpret_cast<SetStartupId>(generic)) set(token.toUtf8().constData());
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    // Read by the Wayland plugin when the window asks to be activated (newer Qt).
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
  }
}

}  // namespace window_activation

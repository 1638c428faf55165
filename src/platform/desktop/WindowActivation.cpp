#include "platform/desktop/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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

void markWindow(QWindow* window, const QString& token) {
  if (token.isEmpty() || !window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  const auto atom = [connection](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
  };
  const xcb_atom_t startupId = atom("_NET_STARTUP_ID"), utf8 = atom("UTF8_STRING");
  if (startupId == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  const QByteArray value = token.toUtf8();
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), startupId, utf8, 8,
                      uint32_t(value.size()), value.constData());
  xcb_flush(connection);
}

}  // namespace window_activation

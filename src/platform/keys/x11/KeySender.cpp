#include "platform/keys/x11/KeySender.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

KeySender::KeySender(const QByteArray& displayName) {
  // Our own windows must be X11 windows too, or keys typed into "the focused
  // window" could never reach the program's own page.
  if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb")) {
    m_reason = QStringLiteral("按键模拟需要 X11 桌面（当前图形平台为 %1）。").arg(QGuiApplication::platformName());
    return;
  }
  const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
  if (name.isEmpty()) {
    m_reason = QStringLiteral("按键模拟需要 X11 桌面（未设置 DISPLAY）。");
    return;
  }
  Display* display = XOpenDisplay(name.constData());
  if (!display) {
    m_reason = QStringLiteral("按键模拟无法连接 X11 显示 %1。").arg(QString::fromLocal8Bit(name));
    return;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    m_reason = QStringLiteral("X11 显示 %1 不支持 XTEST 扩展，无法模拟按键。").arg(QString::fromLocal8Bit(name));
    return;
  }
  m_display = display;
  m_shiftKeycode = XKeysymToKeycode(display, XK_Shift_L);
}

KeySender::~KeySender() {
  if (m_display) XCloseDisplay(m_display);
}

bool KeySender::strokeFor(const KeystrokeNotation::KeyEvent& event, Stroke& out, QString* error) const {
  const KeySym keysym = keysymOf(event);
  const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
  if (keycode == 0) {
    if (error) *error = QStringLiteral("no key on this keyboard types U+%1").arg(uint(event.character), 4, 16, QLatin1Char('0'));
    return false;
  }
  out.keycode = keycode;
  // Level 0 is the plain key; level 1 needs Shift (upper case letters, "!" ...).
  out.shift = XkbKeycodeToKeysym(m_display, keycode, 0, 0) != keysym &&
              XkbKeycodeToKeysym(m_display, keycode, 0, 1) == keysym;
  if (out.shift && m_shiftKeycode == 0) {
    if (error) *error = QStringLiteral("the keyboard has no Shift key");
    return false;
  }
  return true;
}

bool KeySender::send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error) {
  if (!m_display) {
    if (error) *error = m_reason;
    return false;
  }
  std::vector<Stroke> strokes;
  strokes.reserve(events.size());
  for (const auto& e : events) {
    Stroke s{};
    if (!strokeFor(e, s, error)) return false;
    strokes.push_back(s);
  }
  for (const auto& s : strokes) {
    if (s.shift) XTestFakeKeyEvent(m_display, m_shiftKeycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, s.keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, s.keycode, False, CurrentTime);
    if (s.shift) XTestFakeKeyEvent(m_display, m_shiftKeycode, False, CurrentTime);
  }
  // Hand the events to the server and go on; the keys are processed without us.
  XFlush(m_display);
  return true;
}

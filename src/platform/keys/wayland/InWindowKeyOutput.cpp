#include "platform/keys/wayland/InWindowKeyOutput.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

struct Stroke {
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  quint32 scanCode;    // XKB keycode of a US keyboard: the page's KeyboardEvent.code comes from it
  quint32 virtualKey;  // X keysym
};

// XKB keycodes (evdev + 8) of the US layout, for the code a page reads.
quint32 usScanCode(char32_t c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
  static const quint32 firstCode[] = {10, 24, 38, 52};
  const char32_t lower = (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
  for (int row = 0; row < 4; ++row)
    for (int i = 0; rows[row][i]; ++i)
      if (char32_t(rows[row][i]) == lower) return firstCode[row] + quint32(i);
  if (c == U' ') return 65;
  return 0;
}

Stroke strokeFor(const KeystrokeNotation::KeyEvent& event) {
  using Kind = KeystrokeNotation::KeyEvent::Kind;
  switch (event.kind) {
    case Kind::Enter: return {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 36, keysymOf(event)};
    case Kind::BackSpace: return {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), 22, keysymOf(event)};
    case Kind::Character: break;
  }
  const char32_t c = event.character;
  const QString text = QString::fromUcs4(&c, 1);
  const bool upper = c >= U'A' && c <= U'Z';
  int key = 0;
  if (c >= U'a' && c <= U'z') key = Qt::Key_A + int(c - U'a');
  else if (c < 0x80) key = int(c);  // Qt's key codes for ASCII are the characters themselves
  else key = text.toUpper().at(0).unicode();
  return {key, upper ? Qt::ShiftModifier : Qt::NoModifier, text, usScanCode(c), keysymOf(event)};
}

}  // namespace

bool InWindowKeyOutput::canReachFocusNow(QString* why) const {
  if (QGuiApplication::focusWindow() && QGuiApplication::focusObject()) return true;
  if (why) *why = QStringLiteral("Morvane的窗口没有键盘焦点");
  return false;
}

bool InWindowKeyOutput::send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error) {
  if (!canReachFocusNow(error)) return false;
  // Handed to Qt as a keyboard would hand them: through the window system
  // queue, with shortcut handling and delivery to the item that takes keys
  // (the page's own, inside the browser widget). Each key goes to the window
  // that has the focus when it is typed.
  for (const auto& e : events) {
    QWindow* target = QGuiApplication::focusWindow();
    if (!target) break;
    const Stroke s = strokeFor(e);
    QWindowSystemInterface::handleExtendedKeyEvent(target, QEvent::KeyPress, s.key, s.modifiers, s.scanCode, s.virtualKey,
                                                   0, s.text);
    QWindowSystemInterface::handleExtendedKeyEvent(target, QEvent::KeyRelease, s.key, s.modifiers, s.scanCode,
                                                   s.virtualKey, 0, s.text);
  }
  return true;
}

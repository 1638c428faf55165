#include "platform/keys/KeyRouter.h"

#include "platform/keys/x11/KeySender.h"

KeyRouter::KeyRouter(std::shared_ptr<KeyOutput> x11) : m_x11(std::move(x11)) {}

KeyOutput& KeyRouter::x11() const {
  if (!m_x11) m_x11 = std::make_shared<KeySender>();
  return *m_x11;
}

bool KeyRouter::canReachFocusNow(QString* why) const {
  if (m_inWindow.canReachFocusNow()) return true;
  if (x11().available()) return true;
  if (why) *why = heldBackMessage();
  return false;
}

bool KeyRouter::send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error) {
  if (m_inWindow.canReachFocusNow()) return m_inWindow.send(events, error);
  if (x11().available()) return x11().send(events, error);
  if (error) *error = heldBackMessage();
  return false;
}

QString KeyRouter::heldBackMessage() {
  return QStringLiteral("在此桌面上，自动按键只能送到Morvane自己的窗口。其他程序的窗口在前台时，自动工具暂停发送按键，"
                        "回到Morvane的窗口后继续。");
}

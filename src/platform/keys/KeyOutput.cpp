#include "platform/keys/KeyOutput.h"

bool KeyOutput::send(const QString& notation, QString* error) {
  const auto parsed = KeystrokeNotation::parse(notation.toStdString());
  if (!parsed.ok()) {
    if (error) *error = QString::fromStdString(parsed.error);
    return false;
  }
  return send(parsed.events, error);
}

quint32 keysymOf(const KeystrokeNotation::KeyEvent& event) {
  using Kind = KeystrokeNotation::KeyEvent::Kind;
  switch (event.kind) {
    case Kind::Enter: return 0xff0d;      // Return
    case Kind::BackSpace: return 0xff08;  // BackSpace
    case Kind::Character: break;
  }
  const char32_t c = event.character;
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? quint32(c) : 0x01000000u | quint32(c);
}

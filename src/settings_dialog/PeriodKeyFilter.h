#pragma once

#include <QString>
#include <Qt>

// The key filter of the two period boxes: only Backspace and "0123456789."
// may be typed. It judges characters as the Windows key-press event delivers
// them, so Ctrl+letter shortcuts arrive as control characters (Ctrl+V is 22)
// and are swallowed, while keys that type no character (arrows, Delete,
// Shift+Insert) are not its business and pass.
class PeriodKeyFilter {
 public:
  // The characters a key press types as the key-press event sees them; ""
  // for a key that types none.
  static QString typedText(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  // Backspace (8) or one of "0123456789.".
  static bool accepts(char16_t character);
  // Whether the key press reaches the box: every typed character is accepted.
  static bool passes(int key, Qt::KeyboardModifiers modifiers, const QString& text);
};

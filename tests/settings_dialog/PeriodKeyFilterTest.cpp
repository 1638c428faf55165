/*
 * Exercises PeriodKeyFilter through its three static functions. passes() decides whether a key
 * event, given as key, modifiers and reported text, gets through. typedText() gives the text a key
 * actually types. accepts() defines the character set. The tables pin the rule: keys that type
 * nothing pass, any typed character outside the set blocks the key, and Ctrl shortcuts count as
 * their control character whatever text the platform reports.
 */
#include <gtest/gtest.h>

#include "settings_dialog/PeriodKeyFilter.h"

namespace {

// One row of the passes() table; what labels a failing row, and passes is the expected verdict.
struct KeyCase {
  const char* what;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool passes;
};

}  // namespace

// Blocked keys are those whose typed text holds a character outside the set. Ctrl combinations are
// judged by their control character, so Ctrl+V reported as "v" is still blocked.
TEST(PeriodKeyFilter, OnlyDigitsPointAndBackspaceAreTyped) {
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const KeyCase cases[] = {
      {"digit 0", Qt::Key_0, none, QStringLiteral("0"), true},
      {"digit 9", Qt::Key_9, none, QStringLiteral("9"), true},
      {"keypad 5", Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), true},
      {"point", Qt::Key_Period, none, QStringLiteral("."), true},
      {"backspace", Qt::Key_Backspace, none, QStringLiteral("\b"), true},
      {"backspace without text", Qt::Key_Backspace, none, QString(), true},
      {"letter", Qt::Key_A, none, QStringLiteral("a"), false},
      {"capital letter", Qt::Key_T, Qt::ShiftModifier, QStringLiteral("T"), false},
      {"minus", Qt::Key_Minus, none, QStringLiteral("-"), false},
      {"comma", Qt::Key_Comma, none, QStringLiteral(","), false},
      {"space", Qt::Key_Space, none, QStringLiteral(" "), false},
      {"plus", Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"), false},
      {"full-width digit", Qt::Key_unknown, none, QStringLiteral("１"), false},
      {"Chinese character", Qt::Key_unknown, none, QStringLiteral("秒"), false},
      {"Enter", Qt::Key_Return, none, QStringLiteral("\r"), false},
      {"Escape", Qt::Key_Escape, none, QStringLiteral("\x1b"), false},
      // Shortcuts arrive as control characters and are swallowed, whatever text the platform reports.
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), false},
      {"Ctrl+V reported as v", Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), false},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), false},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, QString(), false},
      {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), false},
      {"Ctrl+Backspace (deletes a word)", Qt::Key_Backspace, Qt::ControlModifier, QString(), false},
      {"Ctrl+Backspace reported as backspace", Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b"), false},
      // Keys that type no character are not filtered.
      {"Delete", Qt::Key_Delete, none, QStringLiteral("\x7f"), true},
      {"Left", Qt::Key_Left, none, QString(), true},
      {"Tab", Qt::Key_Tab, none, QStringLiteral("\t"), true},
      {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, QString(), true},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, QString(), true},
      // Every character of a multi-character text must pass.
      {"digits", Qt::Key_unknown, none, QStringLiteral("12.5"), true},
      {"digits and a letter", Qt::Key_unknown, none, QStringLiteral("1e5"), false},
  };
  // Each failure is tagged with the row's label, so one run reports every wrong row rather than
  // stopping at the first.
  for (const KeyCase& c : cases)
    EXPECT_EQ(PeriodKeyFilter::passes(c.key, c.modifiers, c.text), c.passes) << c.what;
}

// For Key_V the control character is 0x16 (0x56 - 0x40); for Key_C it is 0x03. Ctrl+C expects 0x03
// even with empty reported text, so the character comes from the key and not from the text.
TEST(PeriodKeyFilter, ShortcutsTypeTheirControlCharacter) {
  EXPECT_EQ(PeriodKeyFilter::typedText(Qt::Key_V, Qt::ControlModifier, QStringLiteral("v")), QStringLiteral("\x16"));
  EXPECT_EQ(PeriodKeyFilter::typedText(Qt::Key_C, Qt::ControlModifier, QString()), QStringLiteral("\x03"));
  // AltGr (Ctrl+Alt) types the character the layout gives.
  EXPECT_EQ(PeriodKeyFilter::typedText(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@")),
            QStringLiteral("@"));
}

// Scans all 128 ASCII codes; the result lists the accepted ones in code order, backspace (0x08),
// point (0x2E), then 0x30 to 0x39. Delete (0x7F) is not in the set, yet its row above passes,
// because passes() leaves keys that type no character alone.
TEST(PeriodKeyFilter, AcceptedCharacters) {
  QString accepted;
  for (char16_t c = 0; c < 0x80; ++c)
    if (PeriodKeyFilter::accepts(c)) accepted += QChar(c);
  EXPECT_EQ(accepted, QStringLiteral("\b.0123456789"));
}

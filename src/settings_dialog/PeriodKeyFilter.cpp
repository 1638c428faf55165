#include "settings_dialog/PeriodKeyFilter.h"

QString PeriodKeyFilter::typedText(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // Ctrl+letter types the control character of that letter whatever text
  // the platform reports with it (some report the plain letter).
  if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier) && key >= Qt::Key_A &&
      key <= Qt::Key_Z)
    return QString(QChar(static_cast<char16_t>(key - Qt::Key_A + 1)));
  switch (key) {
    case Qt::Key_Backspace:
      // Ctrl+Backspace types DEL (it would delete a whole word), not a backspace.
      return modifiers.testFlag(Qt::ControlModifier) ? QStringLiteral("\x7f") : QStringLiteral("\b");
    // These move the caret or the focus, or delete, without typing a character.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
      return {};
    default:
      return text;
  }
}

bool PeriodKeyFilter::accepts(char16_t character) {
  return character == u'\b' || (character >= u'0' && character <= u'9') || character == u'.';
}

bool PeriodKeyFilter::passes(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  for (QChar c : typedText(key, modifiers, text))
    if (!accepts(c.unicode())) return false;
  return true;
}

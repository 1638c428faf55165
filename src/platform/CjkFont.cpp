/*
 * Builds fonts that fall back to common CJK families after the caller's choices, and gives a
 * widget one text colour across its palette's text roles.
 */
#include "platform/CjkFont.h"

#include <QPalette>
#include <QWidget>

namespace cjk_font {

QFont font(const QStringList& preferred, qreal points, bool bold, bool underline) {
  QFont f;
  // The caller's families come first, so the fallbacks are reached only after them.
  f.setFamilies(preferred + QStringList{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("Droid Sans Fallback")});
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setUnderline(underline);
  return f;
}

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Text, colour);
  pal.setColor(QPalette::ButtonText, colour);
  widget->setPalette(pal);
}

}  // namespace cjk_font

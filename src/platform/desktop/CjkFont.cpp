#include "platform/desktop/CjkFont.h"

#include <QPalette>
#include <QWidget>

namespace cjk_font {

namespace {
QStringList familiesOf(Face face) {
  switch (face) {
    case Face::Song:
      return {QStringLiteral("宋体"), QStringLiteral("SimSun")};
    case Face::SongFixedPitch:
      return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
              QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC")};
    case Face::Yahei:
      return {QStringLiteral("微软雅黑")};
  }
  return {};
}
}  // namespace

QFont font(Face face, qreal points, bool bold, bool underline) {
  const QStringList preferred = familiesOf(face);
  QFont f;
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

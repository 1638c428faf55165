#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QWidget;

namespace cjk_font {

// The typefaces the windows are designed in.
enum class Face {
  Song,            // 宋体 (SimSun)
  SongFixedPitch,  // 宋体, falling back to fixed-pitch CJK fonts (the settings dialog's boxes line up)
  Yahei,           // 微软雅黑
};

// The face's own families first, then the CJK fonts a Debian desktop has, so
// Chinese text never shows as boxes where the Windows fonts are missing.
QFont font(Face face, qreal points, bool bold = false, bool underline = false);

// Text colour of a label, check box, button or text box.
void setTextColour(QWidget* widget, const QColor& colour);

}  // namespace cjk_font

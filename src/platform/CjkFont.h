#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QWidget;

namespace cjk_font {

// The preferred families first, then the CJK fonts a Debian desktop has, so
// Chinese text never shows as boxes where "宋体" or "微软雅黑" are missing.
QFont font(const QStringList& preferred, qreal points, bool bold = false, bool underline = false);

// Text colour of a label, check box, button or text box.
void setTextColour(QWidget* widget, const QColor& colour);

}  // namespace cjk_font

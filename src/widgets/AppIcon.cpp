#include "widgets/AppIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon appIcon() {
  // Decoded once, into the format a pixmap keeps: the icons of the application
  // and of every window then share one image instead of converting a copy each.
  static const QImage image = [] {
    QImageReader reader(QStringLiteral(":/icons/morvane.png"), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

#include "widgets/AppIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon appIcon() {
  // Decoded once: the application and every main window show it.
  static const QImage image = [] {
    QImageReader reader(QStringLiteral(":/icons/morvane.png"), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
  }();
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

#include "widgets/AppIcon.h"

#include <QImageReader>
#include <QPixmap>

QIcon appIcon() {
  QImageReader reader(QStringLiteral(":/icons/morvane.png"), QByteArrayLiteral("png"));
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QIcon(QPixmap::fromImage(image));
}

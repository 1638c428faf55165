#include "formats/WinPath.h"

#include <QDir>

QString WinPath::winePrefix() {
  const QString prefix = qEnvironmentVariable("WINEPREFIX");
  if (!prefix.isEmpty()) return QDir::cleanPath(prefix);
  return QDir::homePath() + QStringLiteral("/.wine");
}

QString WinPath::driveC() {
  const QString root = qEnvironmentVariable("MORVANE_DRIVE_C");
  if (!root.isEmpty()) return QDir::cleanPath(root);
  return winePrefix() + QStringLiteral("/drive_c");
}

QString WinPath::toLocal(const QString& windowsPath) {
  QString rest = windowsPath;
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rest.size() >= 2 && rest[1] == QLatin1Char(':') && rest[0].toUpper() == QLatin1Char('C')) {
    rest = rest.mid(2);
    if (!rest.startsWith(QLatin1Char('/'))) rest.prepend(QLatin1Char('/'));
    return driveC() + rest;
  }
  return rest;
}

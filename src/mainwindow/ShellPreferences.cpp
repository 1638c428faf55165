#include "mainwindow/ShellPreferences.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString hostKey(const QString& host) {
  // Host names keep to letters, digits, dots and dashes; anything else (and
  // QSettings' group separator) must not reach a key.
  return QStringLiteral("zoom/") + QString::fromLatin1(QUrl::toPercentEncoding(host.toLower(), ".-"));
}

}  // namespace

QString ShellPreferences::filePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

bool ShellPreferences::muted() { return QSettings(filePath(), QSettings::IniFormat).value(QStringLiteral("sound/muted"), false).toBool(); }

void ShellPreferences::setMuted(bool muted) {
  QSettings settings(filePath(), QSettings::IniFormat);
  settings.setValue(QStringLiteral("sound/muted"), muted);
}

double ShellPreferences::zoom(const QString& host) {
  if (host.isEmpty()) return 1.0;
  bool ok = false;
  const double factor = QSettings(filePath(), QSettings::IniFormat).value(hostKey(host), 1.0).toDouble(&ok);
  // A hand-edited file must not make a page unreadable.
  return ok && factor >= 0.25 && factor <= 5.0 ? factor : 1.0;
}

void ShellPreferences::setZoom(const QString& host, double factor) {
  if (host.isEmpty()) return;
  QSettings settings(filePath(), QSettings::IniFormat);
  if (qFuzzyCompare(factor, 1.0)) settings.remove(hostKey(host));
  else settings.setValue(hostKey(host), factor);
}

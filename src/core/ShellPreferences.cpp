#include "core/ShellPreferences.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

#include "platform/desktop/MessageBox.h"

namespace {

// Zooms chosen in this run, by host in lower case; they outlive a failed save.
QHash<QString, double>& runZooms() {
  static QHash<QString, double> zooms;
  return zooms;
}

// Within the bounds a page stays readable in; a hand-edited file may hold anything.
double readable(double factor) { return factor >= 0.25 && factor <= 5.0 ? factor : 1.0; }

QString hostKey(const QString& host) {
  // Host names keep to letters, digits, dots and dashes; anything else (and
  // QSettings' group separator) must not reach a key.
  return QStringLiteral("zoom/") + QString::fromLatin1(QUrl::toPercentEncoding(host.toLower(), ".-"));
}

// Only a regular file (or a link to one) is read or replaced: a pipe there
// would hold the start up, and a device must never be overwritten.
bool usable(const QString& path) {
  const QFileInfo info(path);
  return !info.exists() || info.isFile();
}

QVariant read(const QString& key) {
  const QString path = ShellPreferences::filePath();
  if (!usable(path)) return {};
  return QSettings(path, QSettings::IniFormat).value(key);
}

// Applies a change and writes it; says once when the file cannot take it.
void write(const std::function<void(QSettings&)>& change) {
  const QString path = ShellPreferences::filePath();
  QString reason;
  if (!usable(path)) {
    reason = QStringLiteral("不是普通文件");
  } else {
    QSettings settings(path, QSettings::IniFormat);
    change(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError) reason = QStringLiteral("无法写入");
  }
  if (!reason.isEmpty())
    msgbox::showOnce(QStringLiteral("preferences not saved"),
                     QStringLiteral("Morvane无法保存静音和缩放设置（%1）：\n%2").arg(reason, path));
}

}  // namespace

QString ShellPreferences::filePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");
}

// Only the value the program writes means muted; anything else a hand or a
// broken file left there means the default.
bool ShellPreferences::muted() { return read(QStringLiteral("sound/muted")).toString() == QLatin1String("true"); }

void ShellPreferences::setMuted(bool muted) {
  write([muted](QSettings& s) { s.setValue(QStringLiteral("sound/muted"), muted); });
}

double ShellPreferences::zoom(const QString& host) {
  if (host.isEmpty()) return 1.0;
  const auto chosen = runZooms().constFind(host.toLower());
  if (chosen != runZooms().cend()) return *chosen;
  bool ok = false;
  const double factor = read(hostKey(host)).toDouble(&ok);
  return ok ? readable(factor) : 1.0;
}

void ShellPreferences::forgetRunChoices() { runZooms().clear(); }

void ShellPreferences::setZoom(const QString& host, double factor) {
  if (host.isEmpty()) return;
  runZooms().insert(host.toLower(), factor);
  write([&](QSettings& s) {
    if (qFuzzyCompare(factor, 1.0)) s.remove(hostKey(host));
    else s.setValue(hostKey(host), factor);
  });
}

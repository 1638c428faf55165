#include "platform/files/XdgUserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace xdg_user_dirs {

namespace {

// The value of a `XDG_PICTURES_DIR="..."` line, or empty when the line is not
// one that xdg-user-dirs writes: a quoted "$HOME/..." or absolute path.
QString fromLine(const QString& line, const QString& home) {
  const QString trimmed = line.trimmed();
  static const QString key = QStringLiteral("XDG_PICTURES_DIR=");
  if (!trimmed.startsWith(key)) return {};
  QString value = trimmed.mid(key.size());
  if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"'))) return {};
  value = value.mid(1, value.size() - 2);
  value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/"))) return QDir::cleanPath(home + value.mid(5));
  if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
  return {};
}

}  // namespace

QString picturesFolder(const QString& environmentValue, const QString& userDirsText, const QString& home) {
  if (environmentValue.startsWith(QLatin1Char('/'))) return QDir::cleanPath(environmentValue);
  QString chosen;
  for (const QString& line : userDirsText.split(QLatin1Char('\n')))
    if (!line.trimmed().startsWith(QLatin1Char('#'))) {
      const QString value = fromLine(line, home);
      if (!value.isEmpty()) chosen = value;  // the last line wins, as in a shell
    }
  // A folder set to the home folder itself means "none" to xdg-user-dirs.
  if (!chosen.isEmpty() && chosen != QDir::cleanPath(home)) return chosen;
  return QDir::cleanPath(home + QStringLiteral("/Pictures"));
}

QString picturesFolder() {
  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!configHome.startsWith(QLatin1Char('/'))) configHome = QDir::homePath() + QStringLiteral("/.config");
  QString text;
  QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
  // Only a regular file is read: a pipe or a device there must not hold the program up.
  if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.read(64 * 1024));
  return picturesFolder(qEnvironmentVariable("XDG_PICTURES_DIR"), text, QDir::homePath());
}

}  // namespace xdg_user_dirs

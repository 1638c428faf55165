#include "platform/files/XdgUserDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace xdg_user_dirs {

namespace {

// The value of a `XDG_<NAME>_DIR="..."` line, or empty when the line is not
// one that xdg-user-dirs writes: a quoted "$HOME/..." or absolute path.
QString fromLine(const QString& line, const QString& variable, const QString& home) {
  const QString trimmed = line.trimmed();
  const QString key = variable + QLatin1Char('=');
  if (!trimmed.startsWith(key)) return {};
  QString value = trimmed.mid(key.size());
  if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"'))) return {};
  value = value.mid(1, value.size() - 2);
  value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/"))) return QDir::cleanPath(home + value.mid(5));
  if (value.startsWith(QLatin1Char('/'))) return QDir::cleanPath(value);
  return {};
}

// The rule for the folder named by `variable` (XDG_PICTURES_DIR), with
// `fallback` below the home folder.
QString userFolder(const QString& variable, const QString& fallback, const QString& environmentValue,
                   const QString& userDirsText, const QString& home) {
  if (environmentValue.startsWith(QLatin1Char('/'))) return QDir::cleanPath(environmentValue);
  QString chosen;
  for (const QString& line : userDirsText.split(QLatin1Char('\n')))
    if (!line.trimmed().startsWith(QLatin1Char('#'))) {
      const QString value = fromLine(line, variable, home);
      if (!value.isEmpty()) chosen = value;  // the last line wins, as in a shell
    }
  // A folder set to the home folder itself means "none" to xdg-user-dirs.
  if (!chosen.isEmpty() && chosen != QDir::cleanPath(home)) return chosen;
  return QDir::cleanPath(home + QLatin1Char('/') + fallback);
}

QString userFolder(const QString& variable, const QString& fallback) {
  QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!configHome.startsWith(QLatin1Char('/'))) configHome = QDir::homePath() + QStringLiteral("/.config");
  QString text;
  QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
  // Only a regular file is read: a pipe or a device there must not hold the program up.
  if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.read(64 * 1024));
  return userFolder(variable, fallback, qEnvironmentVariable(qPrintable(variable)), text, QDir::homePath());
}

const QString kPictures = QStringLiteral("XDG_PICTURES_DIR");
const QString kDownload = QStringLiteral("XDG_DOWNLOAD_DIR");

}  // namespace

QString picturesFolder(const QString& environmentValue, const QString& userDirsText, const QString& home) {
  return userFolder(kPictures, QStringLiteral("Pictures"), environmentValue, userDirsText, home);
}

QString picturesFolder() { return userFolder(kPictures, QStringLiteral("Pictures")); }

QString downloadFolder(const QString& environmentValue, const QString& userDirsText, const QString& home) {
  return userFolder(kDownload, QStringLiteral("Downloads"), environmentValue, userDirsText, home);
}

QString downloadFolder() { return userFolder(kDownload, QStringLiteral("Downloads")); }

}  // namespace xdg_user_dirs

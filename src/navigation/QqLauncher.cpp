#include "navigation/QqLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include "formats/WinPath.h"
#include "navigation/dkQQ.h"
#include "platform/process/ChildEnvironment.h"

namespace qq_launcher {

namespace {

const QString kNotInstalledPath = QStringLiteral("\\Bin\\QQ.exe");

bool isDrivePath(const QString& path) {
  return path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter() && path[0].unicode() < 128;
}

// The folder Wine shows as drive `letter`, or empty when the prefix maps none.
QString driveRoot(QChar letter) {
  const QString prefix = WinPath::winePrefix();
  const QString device = prefix + QStringLiteral("/dosdevices/") + letter.toLower() + QLatin1Char(':');
  if (QFileInfo(device).isDir()) return device;
  // A prefix that has not made its dosdevices links yet still has drive_c.
  if (letter.toLower() == QLatin1Char('c') && QFileInfo(prefix + QStringLiteral("/drive_c")).isDir())
    return prefix + QStringLiteral("/drive_c");
  return {};
}

// The parts of a path after its drive, without empty parts, "." and "..".
QStringList pathParts(const QString& afterDrive) {
  QStringList parts;
  const QStringList raw = QString(afterDrive).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'));
  for (const QString& part : raw) {
    if (part.isEmpty() || part == QStringLiteral(".")) continue;
    if (part == QStringLiteral("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << part;
  }
  return parts;
}

// Walks `parts` below `root` the way Wine does: an exact name first, else
// one that differs only in letter case. Empty when some part is missing.
QString findIgnoringCase(const QString& root, const QStringList& parts) {
  QString current = root;
  for (const QString& part : parts) {
    const QString exact = current + QLatin1Char('/') + part;
    if (QFileInfo::exists(exact)) {
      current = exact;
      continue;
    }
    QString match;
    const QStringList entries =
        QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
      if (entry.compare(part, Qt::CaseInsensitive) == 0) {
        match = entry;
        break;
      }
    }
    if (match.isEmpty()) return {};
    current += QLatin1Char('/') + match;
  }
  return current;
}

// Empty when the client can be run; otherwise the reason it cannot.
QString checkDrivePath(const QString& windowsPath) {
  const QChar letter = windowsPath[0].toUpper();
  const QString root = driveRoot(letter);
  if (root.isEmpty()) {
    return QStringLiteral("无法运行QQ：%1 所在的驱动器 %2: 在 Wine 前缀 %3 中没有映射。")
        .arg(windowsPath, QString(letter), WinPath::winePrefix());
  }
  const QStringList parts = pathParts(windowsPath.mid(2));
  const QString found = findIgnoringCase(root, parts);
  if (found.isEmpty() || !QFileInfo(found).isFile()) {
    return QStringLiteral("无法运行QQ：找不到QQ程序 %1（在 Wine 中应为 %2）。请重新安装QQ。")
        .arg(windowsPath, root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
  }
  return {};
}

}  // namespace

QStringList wineArguments(const QString& text1) {
  // Wine's start runs the client minimized, as the program on Windows starts it.
  return {QStringLiteral("start"), QStringLiteral("/min"), text1};
}

QString qqClientPath(const QString& installFolder) { return installFolder + kNotInstalledPath; }

QString lookUpQqClientPath() {
  return qqClientPath(dkQQ::QueryRegString(RegistryRoot::LocalMachine, qqRegistryKey(), qqRegistryValue()));
}

QString notInstalledWarning(QqCommand command) {
  switch (command) {
    case QqCommand::qq_Click:
      return QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本过低！");
    case QqCommand::ayxqq_Click:
      return QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本不对应！");
  }
  return {};
}

LaunchOutcome startQqClient(const QString& text1, QqCommand command) {
  if (text1 == kNotInstalledPath) return {false, notInstalledWarning(command)};

  if (isDrivePath(text1)) {
    const QString problem = checkDrivePath(text1);
    if (!problem.isEmpty()) return {false, problem};
  }

  const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
  if (wine.isEmpty())
    return {false, QStringLiteral("无法运行QQ：找不到 wine 程序。QQ 需要 Wine 才能运行，请先安装 Wine。")};

  QProcess proc;
  proc.setProgram(wine);
  proc.setArguments(wineArguments(text1));
  QProcessEnvironment env = child_environment::forChildren();
  env.insert(QStringLiteral("WINEPREFIX"), WinPath::winePrefix());
  proc.setProcessEnvironment(env);
  proc.setStandardInputFile(QProcess::nullDevice());
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardErrorFile(QProcess::nullDevice());
  if (!proc.startDetached())
    return {false, QStringLiteral("无法运行QQ：启动 %1 失败（%2）。").arg(wine, proc.errorString())};
  return {true, {}};
}

}  // namespace qq_launcher

#include "platform/process/ProcessStarter.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/process/ChildEnvironment.h"

namespace process {

bool startDetached(const QString& program, const QStringList& arguments, QString* error) {
  const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (found.isEmpty()) {
    if (error) *error = QStringLiteral("找不到程序 %1").arg(program);
    return false;
  }
  QProcess proc;
  proc.setProgram(found);
  proc.setArguments(arguments);
  proc.setProcessEnvironment(child_environment::forChildren());
  proc.setStandardInputFile(QProcess::nullDevice());
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardErrorFile(QProcess::nullDevice());
  if (!proc.startDetached()) {
    if (error) *error = QStringLiteral("无法启动 %1：%2").arg(found, proc.errorString());
    return false;
  }
  return true;
}

bool openWithDesktop(const QString& fileOrUrl, QString* error) {
  return startDetached(QStringLiteral("xdg-open"), {fileOrUrl}, error);
}

}  // namespace process

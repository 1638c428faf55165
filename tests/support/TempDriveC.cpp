#include "support/TempDriveC.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/WinPath.h"

TempDriveC::TempDriveC() {
  hadPrevious_ = qEnvironmentVariableIsSet("MORVANE_DRIVE_C");
  previous_ = qgetenv("MORVANE_DRIVE_C");
  qputenv("MORVANE_DRIVE_C", dir_.path().toLocal8Bit());
}

TempDriveC::~TempDriveC() {
  // Give back write bits a test may have taken away, so the folder can go.
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (hadPrevious_)
    qputenv("MORVANE_DRIVE_C", previous_);
  else
    qunsetenv("MORVANE_DRIVE_C");
}

QString TempDriveC::local(const QString& windowsPath) const { return WinPath::toLocal(windowsPath); }

QByteArray TempDriveC::readFile(const QString& windowsPath) const {
  QFile f(local(windowsPath));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void TempDriveC::writeFile(const QString& windowsPath, const QByteArray& bytes) const {
  const QString path = local(windowsPath);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

bool TempDriveC::exists(const QString& windowsPath) const { return QFileInfo::exists(local(windowsPath)); }

/*
 * Points MORVANE_DRIVE_C at a new temporary folder for as long as the object lives. On destruction
 * it puts back the earlier value, or removes the variable if there was none. The file helpers pass
 * each "C:\..." path through WinPath::toLocal before using it.
 */
#include "support/TempDriveC.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "formats/WinPath.h"

TempDriveC::TempDriveC() {
  // Whether the variable was set is kept apart from its value, so a variable that was set to an
  // empty value is restored as empty rather than removed.
  m_hadPrevious = qEnvironmentVariableIsSet("MORVANE_DRIVE_C");
  m_previous = qgetenv("MORVANE_DRIVE_C");
  qputenv("MORVANE_DRIVE_C", m_dir.path().toLocal8Bit());
}

TempDriveC::~TempDriveC() {
  // Give back write bits a test may have taken away, so the folder can go.
  QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (m_hadPrevious)
    qputenv("MORVANE_DRIVE_C", m_previous);
  else
    qunsetenv("MORVANE_DRIVE_C");
}

QString TempDriveC::local(const QString& windowsPath) const { return WinPath::toLocal(windowsPath); }

QByteArray TempDriveC::readFile(const QString& windowsPath) const {
  QFile f(local(windowsPath));
  // A missing or unreadable file gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void TempDriveC::writeFile(const QString& windowsPath, const QByteArray& bytes) const {
  const QString path = local(windowsPath);
  // Parent folders are created first; a failure to open or write the file is not reported.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

bool TempDriveC::exists(const QString& windowsPath) const { return QFileInfo::exists(local(windowsPath)); }

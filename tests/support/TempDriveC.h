#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh, empty drive C: folder for one test; MORVANE_DRIVE_C points at it
// while the object lives.
class TempDriveC {
 public:
  TempDriveC();
  ~TempDriveC();
  TempDriveC(const TempDriveC&) = delete;
  TempDriveC& operator=(const TempDriveC&) = delete;

  QString root() const { return m_dir.path(); }
  // Local path of a "C:\..." path under this drive.
  QString local(const QString& windowsPath) const;
  QByteArray readFile(const QString& windowsPath) const;
  void writeFile(const QString& windowsPath, const QByteArray& bytes) const;
  bool exists(const QString& windowsPath) const;

 private:
  QTemporaryDir m_dir;
  QByteArray m_previous;
  bool m_hadPrevious = false;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folder tree and the default files the program prepares on drive C:.
// Failures are collected as readable lines ("path: reason") rather than
// stopping the start: the program then runs on its defaults.
class StartupFiles {
 public:
  // Creates the folder when no directory entry of that name exists.
  static bool ensureFolder(const QString& windowsPath, QStringList& problems);
  // Writes `content` when no plain file of that name exists.
  static bool ensureFile(const QString& windowsPath, const QByteArray& content, QStringList& problems);
  static bool plainFileExists(const QString& windowsPath);
  // The 33-line default countdown data, GBK with CR LF.
  static QByteArray defaultCountdownData();
  // Moves saveset.ini aside as saveset.ini.bak (replacing an older backup).
  static bool backUpSettingsFile(QStringList& problems);
};

#pragma once

#include <QString>

// The program keeps its files under fixed "C:\..." paths. Drive C: is a real
// folder: $MORVANE_DRIVE_C when set, else the Wine prefix's drive_c
// ($WINEPREFIX, default ~/.wine), so the files sit where a Windows program
// running beside a Wine-installed QQ client would keep them.
class WinPath {
 public:
  static QString driveC();
  static QString winePrefix();
  // "C:\a\b" (any letter case of the drive, either slash) → "<driveC>/a/b".
  // A path without the "C:" drive is returned with its slashes turned.
  static QString toLocal(const QString& windowsPath);
};

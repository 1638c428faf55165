#pragma once

#include <QString>

// The program's own preferences (page sound muted, zoom per host), kept
// apart from the settings file: a small INI file in the user's XDG config
// folder, created only when a preference is first changed. Read from the
// file at each call, so every window sees what another one changed. Only a
// regular file is read or written there; a change that cannot be saved is
// told once, and a zoom chosen in this run holds for the run all the same.
class ShellPreferences {
 public:
  // ~/.config/Morvane/preferences.ini ($XDG_CONFIG_HOME).
  static QString filePath();

  static bool muted();
  static void setMuted(bool muted);

  // The zoom factor for pages of `host`: the one chosen in this run, else the
  // saved one; 1.0 when none was chosen. A page without a host (a blank page)
  // has none.
  static double zoom(const QString& host);
  // 1.0 forgets the host's factor.
  static void setZoom(const QString& host, double factor);

  // As a new run starts: no zoom chosen in it yet (the tests' fresh state).
  static void forgetRunChoices();
};

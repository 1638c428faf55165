#pragma once

#include <QStringList>
#include <QWidget>

#include "core/SettingsRecord.h"

class Session;

// The start-up window: never shown; its load prepares drive C:, checks the
// settings file's version, reads the start-up flags and opens the windows
// they ask for, then the main window. The session makes and unloads it.
class Form0 : public QWidget {
  Q_OBJECT
 public:
  explicit Form0(Session& session);

  // What the load makes and reads on drive C: (the folders, the default
  // files, the settings record, a file of another version reset first).
  // Files only, so it may run on any thread.
  struct DriveFiles {
    SettingsRecord record;
    QStringList problems;
  };
  static DriveFiles prepareDriveFiles();

  void Form_Load();
  // The load with drive C: already prepared (the session prepares it while
  // the browser engine starts).
  void Form_Load(DriveFiles files);

  // What the last load could not create or write (empty when all went well).
  QStringList problems() const { return m_problems; }

 private:
  static void prepareDriveFiles(DriveFiles& files, bool inVersionReset);

  Session& m_session;
  QStringList m_problems;
};

#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

// The start-up window: never shown; its load prepares drive C:, checks the
// settings file's version, reads the start-up flags and opens the windows
// they ask for, then the main window.
class Form0 : public QWidget {
  Q_OBJECT
 public:
  // Creates Form0 when it is not loaded (running its load), as at program
  // start and after the settings dialog's restart.
  static Form0* start();
  static Form0* instance();
  // Unloads Form0 (the main window does this when it closes).
  static void unload();

  void Form_Load();

  // Shows what could not be created or written, in one message for all that
  // a start (start-up and main window load) collected.
  static void reportProblems(const QStringList& problems);

  // What the last load could not create or write (empty when all went well).
  QStringList problems() const { return problems_; }

 private:
  Form0();
  void runSequence();
  bool inVersionReset_ = false;
  QStringList problems_;
  static QPointer<Form0> instance_;
};

#pragma once

#include <QStringList>
#include <QWidget>

class Session;

// The start-up window: never shown; its load prepares drive C:, checks the
// settings file's version, reads the start-up flags and opens the windows
// they ask for, then the main window. The session makes and unloads it.
class Form0 : public QWidget {
  Q_OBJECT
 public:
  explicit Form0(Session& session);

  void Form_Load();

  // What the last load could not create or write (empty when all went well).
  QStringList problems() const { return m_problems; }

 private:
  void runSequence();

  Session& m_session;
  bool m_inVersionReset = false;
  QStringList m_problems;
};

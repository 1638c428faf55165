#pragma once

#include <QSet>
#include <QString>

#include "platform/Clock.h"

// What one run of the program holds process-wide: the topics already told
// once, and the clock the windows read. One owner, so that a test can give
// each case the state of a fresh run.
class RunState {
 public:
  static RunState& current();

  // As a new run starts: nothing told yet, the system's time.
  void resetToFreshRun();

  // True the first time `topic` is asked about in this run, false after.
  bool firstTimeToTell(const QString& topic);

  Clock& clock() { return m_clock; }

 private:
  QSet<QString> m_toldTopics;
  Clock m_clock;
};

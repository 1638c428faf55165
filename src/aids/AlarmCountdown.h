#pragma once

#include <QString>
#include <QtGlobal>

#include "platform/Clock.h"

// The alarm's countdown of hours, minutes and seconds, without a window.
//
// step() is one tick of the once-a-second countdown, with its caption rules:
// hours and minutes show as typed ("05") until first decreased, seconds show
// as a number; when all three are zero the next step makes the alarm due and
// leaves the captions as they were. The deadline is fixed at start on the
// clock's elapsed count, start + (H*3600 + M*60 + S + 1) s, and catchUp() runs
// the steps that fell due, so a blocked UI thread delays the display but never
// the alarm's deadline. The count runs on while the machine sleeps and
// ignores changes of the wall clock: after a suspend the first catchUp()
// finds the time that passed, and the alarm rings then if it is due.
class AlarmCountdown {
 public:
  // Largest hours or minutes accepted (keeps the deadline far from overflow).
  static constexpr qint64 kMaxHoursOrMinutes = 999999;
  // Seconds are a 16-bit signed number.
  static constexpr qint64 kMaxSeconds = 32767;

  struct StartResult {
    bool ok = false;
    QString message;  // why the input was refused; empty when ok
    // The three inputs with an empty one turned into "0" (what the boxes show after a start).
    QString hoursText, minutesText, secondsText;
  };

  // Reads `clock`'s elapsed count, which must outlive the countdown; the
  // system's time without one.
  explicit AlarmCountdown(const Clock* clock = nullptr);

  // Starts from the three input texts. Refuses anything but plain decimal
  // digits and the ranges above; then nothing starts and the state is as before.
  StartResult start(const QString& hours, const QString& minutes, const QString& seconds);
  void cancel();

  bool isRunning() const { return m_running; }
  bool isDue() const { return m_due; }

  // One countdown step; returns true when it made the alarm due (which stops the countdown).
  bool step();

  // Runs every step that fell due by `nowMs` (or the clock's now); true when the alarm is due.
  bool catchUp(qint64 nowMs);
  bool catchUp();

  // Time until the next step falls due, counted from the start (never negative).
  qint64 msUntilNextTick(qint64 nowMs) const;
  qint64 msUntilNextTick() const;

  qint64 startedAtMs() const { return m_startMs; }
  qint64 deadlineMs() const { return m_startMs + (m_totalSteps)*1000; }
  qint64 stepsDone() const { return m_stepsDone; }

  // Captions of the remaining hours, minutes and seconds labels.
  QString hoursCaption() const { return m_hoursCaption; }
  QString minutesCaption() const { return m_minutesCaption; }
  QString secondsCaption() const { return m_secondsCaption; }

 private:
  qint64 now() const;

  const Clock* m_clock;
  bool m_running = false;
  bool m_due = false;
  qint64 m_hours = 0;
  qint64 m_minutes = 0;
  qint16 m_seconds = 0;
  QString m_hoursCaption = QStringLiteral("00");
  QString m_minutesCaption = QStringLiteral("00");
  QString m_secondsCaption = QStringLiteral("00");
  qint64 m_startMs = 0;
  qint64 m_totalSteps = 0;
  qint64 m_stepsDone = 0;
};

#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <functional>

// The program's time: an elapsed-time count for countdowns, which must not
// jump when the user sets the wall clock and must keep running while the
// machine sleeps (an alarm is due after real time, suspend included), and
// the local date and time for what is shown as a date. It reads the system's
// time until a test sets it; from then on it stands still and moves only
// when the test moves it.
class Clock {
 public:
  // Where the count comes from: the system's elapsed time unless a test gives another.
  using ElapsedSource = std::function<qint64()>;

  qint64 monotonicMs() const;
  QDateTime localNow() const;

  // Tests: the count stands at `ms` (the local time, if set, stays as it is).
  void setMonotonicMs(qint64 ms);
  // Tests: the count is read from `source`, which the test moves as it likes
  // (across a simulated suspend in one jump, say); a set count takes over again
  // at the next setMonotonicMs().
  void setElapsedSource(ElapsedSource source);
  // Tests: the local date and time stand at `now` (the count, if set, stays as it is).
  void setLocalNow(const QDateTime& now);
  // Tests: both readings move on by `ms`.
  void advance(qint64 ms);
  // Back to the system's time.
  void useSystemTime();
  bool isSystemTime() const { return !m_fixedMonotonic && !m_elapsedSource && !m_fixedLocal; }

 private:
  bool m_fixedMonotonic = false;
  bool m_fixedLocal = false;
  qint64 m_monotonicMs = 0;
  ElapsedSource m_elapsedSource;
  QDateTime m_localNow;
};

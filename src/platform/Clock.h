#pragma once

#include <QDateTime>
#include <QtGlobal>

// The program's time: a monotonic count for countdowns, which must not jump
// when the user sets the wall clock, and the local date and time for what
// is shown as a date. It reads the system's time until a test sets it; from
// then on it stands still and moves only when the test moves it.
class Clock {
 public:
  qint64 monotonicMs() const;
  QDateTime localNow() const;

  // Tests: the count stands at `ms` (the local time, if set, stays as it is).
  void setMonotonicMs(qint64 ms);
  // Tests: the local date and time stand at `now` (the count, if set, stays as it is).
  void setLocalNow(const QDateTime& now);
  // Tests: both readings move on by `ms`.
  void advance(qint64 ms);
  // Back to the system's time.
  void useSystemTime();
  bool isSystemTime() const { return !m_fixedMonotonic && !m_fixedLocal; }

 private:
  bool m_fixedMonotonic = false;
  bool m_fixedLocal = false;
  qint64 m_monotonicMs = 0;
  QDateTime m_localNow;
};

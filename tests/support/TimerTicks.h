#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

namespace timer_ticks {

// Runs the event loop until a timer of `intervalMs`, started now, has fired
// `times` times. A timer of this thread with the same or a shorter interval
// that was already running fires at least `times - 1` times in that span,
// however slow the machine: timers are served in the order they fall due.
// So a tick that must not come (a stopped aid, an interval of 0) would have
// come by then, and no fixed sleep is needed to see that it did not.
inline bool letTimerFire(int intervalMs, int times) {
  QTimer reference;
  reference.setTimerType(Qt::PreciseTimer);
  int fired = 0;
  QObject::connect(&reference, &QTimer::timeout, [&fired] { ++fired; });
  reference.start(intervalMs);
  return QTest::qWaitFor([&fired, times] { return fired >= times; }, 120'000);
}

}  // namespace timer_ticks

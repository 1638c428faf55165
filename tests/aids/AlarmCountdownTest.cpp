#include <gtest/gtest.h>

#include <QSignalSpy>

#include "aids/AlarmController.h"
#include "aids/AlarmCountdown.h"

namespace {

struct Captions {
  QString h, m, s;
  bool operator==(const Captions&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Captions& c) {
  return os << '"' << c.h.toStdString() << "\", \"" << c.m.toStdString() << "\", \"" << c.s.toStdString() << '"';
}

const Captions kZeros{"0", "0", "0"};

Captions captionsOf(const AlarmCountdown& c) { return {c.hoursCaption(), c.minutesCaption(), c.secondsCaption()}; }

// The program's clock, set and moved by hand.
struct FakeClock {
  Clock clock;
  FakeClock() { clock.setMonotonicMs(50'000); }
  qint64 now() const { return clock.monotonicMs(); }
  void set(qint64 ms) { clock.setMonotonicMs(ms); }
  void advance(qint64 ms) { clock.advance(ms); }
  const Clock* ptr() const { return &clock; }
};

struct CountdownCase {
  const char* name;
  QString h, m, s;
  Captions initial;
  std::vector<std::pair<int, Captions>> afterStep;  // captions after step n (1-based)
  qint64 dueStep;                                   // the step that makes the alarm due
};

class Countdown : public ::testing::TestWithParam<CountdownCase> {};

// Ticks arrive on time: every step shows the captions the step rules give,
// and the alarm is due on exactly one step, at the deadline.
TEST_P(Countdown, OnTimeTicks) {
  const auto& tc = GetParam();
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  const qint64 t0 = clock.now();
  ASSERT_TRUE(c.start(tc.h, tc.m, tc.s).ok);
  EXPECT_EQ(captionsOf(c), tc.initial);
  EXPECT_EQ(c.deadlineMs(), t0 + tc.dueStep * 1000);

  size_t next = 0;
  for (qint64 step = 1; step <= tc.dueStep; ++step) {
    clock.set(t0 + step * 1000);
    EXPECT_EQ(c.msUntilNextTick(clock.now() - 1), 1) << "step " << step;
    const bool due = c.catchUp();
    ASSERT_EQ(due, step == tc.dueStep) << "step " << step;
    if (next < tc.afterStep.size() && tc.afterStep[next].first == step) {
      EXPECT_EQ(captionsOf(c), tc.afterStep[next].second) << "after step " << step;
      ++next;
    }
  }
  EXPECT_EQ(next, tc.afterStep.size()) << "a checkpoint lies beyond the due step";
  EXPECT_FALSE(c.isRunning());
  EXPECT_TRUE(c.isDue());
  // While the reminder shows, the display still shows the last counting state.
  EXPECT_EQ(captionsOf(c), kZeros);
}

INSTANTIATE_TEST_SUITE_P(
    Alarm, Countdown,
    ::testing::Values(
        CountdownCase{"AllEmpty", "", "", "", kZeros, {{1, kZeros}}, 1},
        CountdownCase{"OneMinute", "0", "1", "0", {"0", "1", "0"}, {{1, {"0", "0", "59"}}, {60, kZeros}, {61, kZeros}}, 61},
        CountdownCase{"SecondsWithLeadingZero", "", "", "05", {"0", "0", "5"}, {{1, {"0", "0", "4"}}, {5, kZeros}}, 6},
        CountdownCase{"MinutesKeepTypedTextUntilWrap",
                      "0", "05", "2",
                      {"0", "05", "2"},
                      {{1, {"0", "05", "1"}}, {2, {"0", "05", "0"}}, {3, {"0", "4", "59"}}},
                      5 * 60 + 2 + 1},
        CountdownCase{"MinutesAbove59NotNormalised", "0", "90", "0", {"0", "90", "0"}, {{1, {"0", "89", "59"}}}, 90 * 60 + 1},
        CountdownCase{"HoursTypedWithZeroKeepTextThroughMinuteWraps",
                      "05", "1", "0",
                      {"05", "1", "0"},
                      {{1, {"05", "0", "59"}}, {60, {"05", "0", "0"}}, {61, {"4", "59", "59"}}},
                      5 * 3600 + 60 + 1},
        CountdownCase{"HourBorrow", "1", "0", "0", {"1", "0", "0"}, {{1, {"0", "59", "59"}}}, 3601},
        CountdownCase{"HourBorrowAfterSeconds", "2", "0", "1", {"2", "0", "1"}, {{1, {"2", "0", "0"}}, {2, {"1", "59", "59"}}}, 7202},
        CountdownCase{"LargestSeconds", "", "", "32767", {"0", "0", "32767"}, {{1, {"0", "0", "32766"}}}, 32768}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmCountdownCaptions, DueLeavesZerosOnDisplay) {
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  ASSERT_TRUE(c.start("0", "0", "1").ok);
  EXPECT_FALSE(c.step());
  EXPECT_EQ(captionsOf(c), kZeros);
  EXPECT_TRUE(c.step());
  EXPECT_EQ(captionsOf(c), kZeros);
  EXPECT_FALSE(c.step()) << "no step runs after the alarm";
  EXPECT_EQ(captionsOf(c), kZeros);
}

struct InputCase {
  QString h, m, s;
  const char* messagePart;  // empty: accepted
};

class StartInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(StartInput, AcceptedOrRefusedWithMessage) {
  const auto& tc = GetParam();
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  const auto r = c.start(tc.h, tc.m, tc.s);
  if (QString(tc.messagePart).isEmpty()) {
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_TRUE(c.isRunning());
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QString::fromUtf8(tc.messagePart))) << r.message.toStdString();
    EXPECT_FALSE(c.isRunning());
    EXPECT_FALSE(c.catchUp(clock.now() + 100'000)) << "a refused start must not count down";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Alarm, StartInput,
    ::testing::Values(InputCase{"a", "", "", "整数"}, InputCase{"", "-1", "", "整数"}, InputCase{"", "", "1.5", "整数"},
                      InputCase{" 1", "", "", "整数"}, InputCase{"1 ", "", "", "整数"},
                      InputCase{"\uFF11", "", "", "整数"},  // fullwidth digit one
                      InputCase{"", "", "+5", "整数"}, InputCase{"", "", "32768", "32767"},
                      InputCase{"", "", "99999999999999999999999", "32767"},
                      InputCase{"1000000", "", "", "999999"}, InputCase{"", "1000000", "", "999999"},
                      InputCase{"0000000000000000000001", "", "", ""}, InputCase{"999999", "999999", "32767", ""},
                      InputCase{"", "", "", ""}));

TEST(AlarmCountdownStart, EmptyInputsBecomeZeroTexts) {
  AlarmCountdown c;
  const auto r = c.start("", "07", "");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.hoursText, "0");
  EXPECT_EQ(r.minutesText, "07");
  EXPECT_EQ(r.secondsText, "0");
}

TEST(AlarmCountdownStart, LargestInputHasExactDeadline) {
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  ASSERT_TRUE(c.start("999999", "999999", "32767").ok);
  EXPECT_EQ(c.deadlineMs(), clock.now() + (999999LL * 3600 + 999999LL * 60 + 32767 + 1) * 1000);
}

TEST(AlarmCountdownStart, CancelThenRestartBeginsFromNewInput) {
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  ASSERT_TRUE(c.start("0", "0", "10").ok);
  clock.advance(3000);
  c.catchUp();
  EXPECT_EQ(c.secondsCaption(), "7");
  c.cancel();
  EXPECT_FALSE(c.isRunning());
  clock.advance(20'000);
  EXPECT_FALSE(c.catchUp()) << "a cancelled countdown never becomes due";
  EXPECT_EQ(c.secondsCaption(), "7");

  const qint64 restart = clock.now();
  ASSERT_TRUE(c.start("", "03", "2").ok);
  EXPECT_EQ(captionsOf(c), (Captions{"0", "03", "2"}));
  EXPECT_EQ(c.deadlineMs(), restart + (3 * 60 + 2 + 1) * 1000);
  clock.set(restart + 1000);
  EXPECT_FALSE(c.catchUp());
  EXPECT_EQ(captionsOf(c), (Captions{"0", "03", "1"}));
}

TEST(AlarmCountdownCatchUp, BlockedThreeSecondsLandsOnRightDisplayWithSameDeadline) {
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  const qint64 t0 = clock.now();
  ASSERT_TRUE(c.start("0", "1", "0").ok);
  const qint64 deadline = c.deadlineMs();
  clock.set(t0 + 1000);
  EXPECT_FALSE(c.catchUp());
  EXPECT_EQ(captionsOf(c), (Captions{"0", "0", "59"}));

  // The UI thread was blocked; the next tick arrives 3.3 s late.
  clock.set(t0 + 5300);
  EXPECT_FALSE(c.catchUp());
  EXPECT_EQ(captionsOf(c), (Captions{"0", "0", "55"}));
  EXPECT_EQ(c.stepsDone(), 5);
  EXPECT_EQ(c.deadlineMs(), deadline);
  EXPECT_EQ(c.msUntilNextTick(), 700) << "the next tick re-aligns to the start's whole seconds";

  EXPECT_FALSE(c.catchUp(t0 + 60'999));
  EXPECT_EQ(captionsOf(c), kZeros);
  EXPECT_TRUE(c.catchUp(t0 + 61'000));
}

TEST(AlarmCountdownCatchUp, BlockPastTheDeadlineReportsDueOnce) {
  FakeClock clock;
  AlarmCountdown c(clock.ptr());
  ASSERT_TRUE(c.start("", "", "3").ok);
  clock.advance(10'000);
  EXPECT_TRUE(c.catchUp());
  EXPECT_EQ(c.stepsDone(), 4) << "no steps after the due one";
  EXPECT_EQ(captionsOf(c), kZeros);
}

// The controller re-arms its timer against the deadline and reports due once.
TEST(AlarmControllerTest, DrivesDisplayAndDueFromTheClock) {
  FakeClock clock;
  AlarmController ctl(clock.ptr());
  QSignalSpy display(&ctl, &AlarmController::display);
  QSignalSpy due(&ctl, &AlarmController::due);
  const qint64 t0 = clock.now();

  ASSERT_TRUE(ctl.start("", "", "2").ok);
  ASSERT_EQ(display.count(), 1);
  EXPECT_EQ(display.takeFirst(), (QList<QVariant>{"0", "0", "2"}));
  EXPECT_EQ(ctl.armedIntervalMs(), 1000);

  clock.set(t0 + 1250);  // late tick
  ctl.onTimer();
  ASSERT_EQ(display.count(), 1);
  EXPECT_EQ(display.takeFirst(), (QList<QVariant>{"0", "0", "1"}));
  EXPECT_EQ(ctl.armedIntervalMs(), 750);

  clock.set(t0 + 1900);  // early wake-up: nothing due yet, no display
  ctl.onTimer();
  EXPECT_EQ(display.count(), 0);
  EXPECT_EQ(ctl.armedIntervalMs(), 100);

  clock.set(t0 + 3000);  // blocked past the deadline
  ctl.onTimer();
  EXPECT_EQ(display.count(), 0) << "the due step leaves the captions alone";
  EXPECT_EQ(due.count(), 1);
  EXPECT_EQ(ctl.armedIntervalMs(), -1);
  EXPECT_FALSE(ctl.isRunning());

  ctl.onTimer();
  EXPECT_EQ(due.count(), 1);
}

TEST(AlarmControllerTest, RefusedStartAndCancelLeaveNoTimer) {
  FakeClock clock;
  AlarmController ctl(clock.ptr());
  QSignalSpy display(&ctl, &AlarmController::display);
  QSignalSpy due(&ctl, &AlarmController::due);
  EXPECT_FALSE(ctl.start("x", "", "").ok);
  EXPECT_EQ(display.count(), 0);
  EXPECT_EQ(ctl.armedIntervalMs(), -1);

  ASSERT_TRUE(ctl.start("", "", "").ok);
  ctl.cancel();
  EXPECT_EQ(ctl.armedIntervalMs(), -1);
  clock.advance(5000);
  ctl.onTimer();
  EXPECT_EQ(due.count(), 0);
}

// The machine sleeps while the alarm counts down. The clock's count goes on
// in suspend, so the alarm is due after the real time that was set: on the
// first tick after the resume when the deadline passed meanwhile, else at the
// deadline itself, never as much later as the machine slept.
struct SuspendCase {
  const char* name;
  QString h, m, s;
  qint64 awakeBeforeMs;  // counting on time before the suspend
  qint64 asleepMs;
};

class AlarmAcrossSuspend : public ::testing::TestWithParam<SuspendCase> {};

TEST_P(AlarmAcrossSuspend, DueAfterRealTime) {
  const auto& tc = GetParam();
  qint64 elapsed = 50'000;  // the system's count, moved by hand
  Clock clock;
  clock.setElapsedSource([&elapsed] { return elapsed; });
  AlarmController ctl(&clock);
  QSignalSpy due(&ctl, &AlarmController::due);
  ASSERT_TRUE(ctl.start(tc.h, tc.m, tc.s).ok);
  const qint64 deadline = ctl.countdown().deadlineMs();

  // The timer fires when its interval has passed in awake time; a suspend
  // between two ticks puts off the next one by the time asleep.
  const qint64 sleepAt = elapsed + tc.awakeBeforeMs;
  bool slept = false;
  qint64 firstTickAfterResume = -1, dueAt = -1;
  int ticksAfterResume = 0;
  while (ctl.isRunning()) {
    const int interval = ctl.armedIntervalMs();
    ASSERT_GE(interval, 0);
    ASSERT_LE(interval, 1000) << "the timer waits at most one step, so a resume is noticed within a second";
    if (!slept && elapsed + interval > sleepAt) {
      elapsed += tc.asleepMs;
      slept = true;
      firstTickAfterResume = elapsed + interval;
    }
    elapsed += interval;
    ticksAfterResume += slept ? 1 : 0;
    ctl.onTimer();
    if (due.count() > 0 && dueAt < 0) dueAt = elapsed;
  }
  ASSERT_EQ(due.count(), 1);
  ASSERT_TRUE(slept) << "the case's suspend comes before the deadline";
  if (deadline <= firstTickAfterResume) {
    EXPECT_EQ(dueAt, firstTickAfterResume) << "due passed in suspend: rings on the first tick after the resume";
    EXPECT_EQ(ticksAfterResume, 1);
  } else {
    EXPECT_EQ(dueAt, deadline) << "rings at the deadline, not " << (dueAt - deadline) / 1000 << " s later";
  }
  EXPECT_EQ(captionsOf(ctl.countdown()), kZeros);
}

INSTANTIATE_TEST_SUITE_P(
    Alarm, AlarmAcrossSuspend,
    ::testing::Values(SuspendCase{"TwoHoursWithAnHourAsleep", "2", "0", "0", 10'000, 3600'000},
                      SuspendCase{"TwoHoursAsleepForThree", "2", "0", "0", 10'000, 3 * 3600'000},
                      SuspendCase{"AsleepRightAfterTheStart", "0", "1", "0", 0, 3600'000},
                      SuspendCase{"WakesJustBeforeTheDeadline", "0", "1", "0", 1'000, 58'000},
                      SuspendCase{"AsleepForTheLastSecond", "0", "0", "5", 5'000, 1'000}),
    [](const auto& info) { return std::string(info.param.name); });

// The user sets the wall clock (or the network time corrects it) while the
// alarm counts: it neither rings early nor late, and the display counts on.
TEST(AlarmControllerTest, WallClockChangesMoveNothing) {
  qint64 elapsed = 50'000;
  Clock clock;
  clock.setElapsedSource([&elapsed] { return elapsed; });
  const QDateTime noon(QDate(2012, 1, 4), QTime(12, 0));
  clock.setLocalNow(noon);
  AlarmController ctl(&clock);
  QSignalSpy display(&ctl, &AlarmController::display);
  QSignalSpy due(&ctl, &AlarmController::due);
  ASSERT_TRUE(ctl.start("0", "10", "0").ok);
  const qint64 deadline = ctl.countdown().deadlineMs();
  display.clear();

  for (const QDateTime& wall : {noon.addSecs(2 * 3600), noon.addDays(-1), noon.addSecs(11 * 60)}) {
    clock.setLocalNow(wall);
    elapsed += 1000;
    ctl.onTimer();
    EXPECT_EQ(due.count(), 0) << "wall clock at " << wall.toString(Qt::ISODate).toStdString();
    ASSERT_EQ(display.count(), 1);
    EXPECT_EQ(display.takeFirst().value(2).toString().toInt(), 60 - ctl.countdown().stepsDone() % 60);
  }
  EXPECT_EQ(ctl.countdown().stepsDone(), 3);
  EXPECT_EQ(ctl.countdown().deadlineMs(), deadline);
  elapsed = deadline - 1;
  ctl.onTimer();
  EXPECT_EQ(due.count(), 0);
  elapsed = deadline;
  ctl.onTimer();
  EXPECT_EQ(due.count(), 1);
}

TEST(AlarmControllerTest, RealTimerReachesDue) {
  AlarmController ctl;
  QSignalSpy due(&ctl, &AlarmController::due);
  ASSERT_TRUE(ctl.start("", "", "1").ok);
  EXPECT_TRUE(due.wait(10'000));
  EXPECT_EQ(due.count(), 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#ifdef __linux__
#include <time.h>
#endif

#include "platform/Clock.h"

// A set clock stands still until moved, each reading on its own; back on the
// system's time both readings run again.
TEST(Clock, SetReadingsStandStillAndMoveTogether) {
  Clock clock;
  EXPECT_TRUE(clock.isSystemTime());
  const QDateTime noon(QDate(2012, 1, 4), QTime(12, 0));

  clock.setMonotonicMs(5000);
  const QDateTime wallBefore = clock.localNow();
  EXPECT_FALSE(clock.isSystemTime());
  QThread::msleep(20);
  EXPECT_EQ(clock.monotonicMs(), 5000);
  EXPECT_GT(clock.localNow(), wallBefore) << "the local time was not set: it still runs";

  clock.setLocalNow(noon);
  clock.advance(1500);
  EXPECT_EQ(clock.monotonicMs(), 6500);
  EXPECT_EQ(clock.localNow(), noon.addMSecs(1500));
  clock.advance(24 * 3600 * 1000);
  EXPECT_EQ(clock.localNow().date(), QDate(2012, 1, 5)) << "a day on";

  clock.useSystemTime();
  EXPECT_TRUE(clock.isSystemTime());
  EXPECT_GT(clock.localNow().date().year(), 2020);
  const qint64 a = clock.monotonicMs();
  QThread::msleep(20);
  EXPECT_GE(clock.monotonicMs() - a, 15);
}

// A test's elapsed-time source drives the count as it moves, in jumps too;
// setting the count takes over from it, and the system's time comes back.
TEST(Clock, ElapsedSourceDrivesTheCount) {
  Clock clock;
  qint64 elapsed = 7000;
  clock.setElapsedSource([&elapsed] { return elapsed; });
  EXPECT_FALSE(clock.isSystemTime());
  EXPECT_EQ(clock.monotonicMs(), 7000);
  elapsed += 3600 * 1000;  // an hour asleep
  EXPECT_EQ(clock.monotonicMs(), 7000 + 3600 * 1000);
  clock.setLocalNow(QDateTime(QDate(2012, 1, 4), QTime(12, 0)));
  clock.setLocalNow(QDateTime(QDate(2012, 1, 4), QTime(18, 0)));  // the user sets the wall clock on
  EXPECT_EQ(clock.monotonicMs(), 7000 + 3600 * 1000) << "the wall clock moves the count not at all";

  clock.setMonotonicMs(5);
  EXPECT_EQ(clock.monotonicMs(), 5);
  clock.useSystemTime();
  EXPECT_TRUE(clock.isSystemTime());
  elapsed = 0;
  EXPECT_GT(clock.monotonicMs(), 0) << "the system's count, not the source's";
}

#ifdef __linux__
namespace {

// The system count's lead over the monotonic clock, which stops in suspend.
qint64 leadOverMonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const qint64 monotonic = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
  return Clock().monotonicMs() - monotonic;
}

}  // namespace

// The system's count keeps running while the machine is suspended. A suspend
// cannot be had in a test, but its trace can: a time namespace whose boot
// clock (the monotonic clock plus the time spent suspended) stands an hour
// ahead, as after an hour asleep. A copy of this test in it reads the count
// an hour further ahead of the monotonic clock than here.
TEST(Clock, SystemCountIncludesSuspendedTime) {
  if (qEnvironmentVariableIsSet("MORVANE_CLOCK_PROBE")) {
    std::printf("lead %lld\n", static_cast<long long>(leadOverMonotonicMs()));
    return;
  }
  const QStringList filter{QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=Clock.SystemCountIncludesSuspendedTime")};
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MORVANE_CLOCK_PROBE"), QStringLiteral("1"));
  probe.setProcessEnvironment(env);
  QString output, failure;
  // A user namespace of its own lets an ordinary user make the time namespace.
  for (const QStringList& prefix : {QStringList{"-T"}, QStringList{"-U", "-r", "-T"}}) {
    probe.start(QStringLiteral("unshare"), prefix + QStringList{"--boottime", "3600"} + filter);
    probe.waitForFinished(30'000);
    output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && output.contains("lead ")) break;
    failure += QString::fromLocal8Bit(probe.readAllStandardError()) + probe.errorString() + "; ";
    output.clear();
  }
  if (output.isEmpty()) GTEST_SKIP() << "no time namespace here: " << failure.toStdString();
  const qint64 here = leadOverMonotonicMs();
  const qint64 there = output.section(QStringLiteral("lead "), 1).section('\n', 0, 0).toLongLong();
  EXPECT_NEAR(double(there - here), 3600.0 * 1000, 100.0) << "the count stops while the machine sleeps";
}
#endif

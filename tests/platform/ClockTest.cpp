#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#ifdef __linux__
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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

// Whether this system lets the test make a time namespace, and how: the
// reasons a namespace may be missing are told apart from anything else, so
// only they skip the test (tests/allowed_skips.txt lists them).
struct TimeNamespace {
  bool possible = false;
  bool needsUserNamespace = false;
  std::string skipReason;  // set when the system cannot give one
  std::string failure;     // set when the question itself went wrong
};

bool refusedErrno(int e) { return e == EPERM || e == ENOSPC || e == EUSERS; }

TimeNamespace probeTimeNamespace() {
  TimeNamespace result;
  if (::access("/proc/self/ns/time", F_OK) != 0) {
    if (errno == ENOENT) {
      result.skipReason = "no time namespace: the kernel has none (before Linux 5.6)";
    } else {
      result.failure = std::string("/proc/self/ns/time: ") + std::strerror(errno);
    }
    return result;
  }
  // Asked in a child that is thrown away: the namespaces it makes end with it.
  // A single-threaded child also may make a user namespace, which a threaded
  // process may not.
  int fds[2];
  if (::pipe(fds) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int errs[2] = {0, 0};
    if (::unshare(CLONE_NEWTIME) != 0) {
      errs[0] = errno;
      if (::unshare(CLONE_NEWUSER | CLONE_NEWTIME) != 0) errs[1] = errno;
    }
    const bool written = ::write(fds[1], errs, sizeof errs) == static_cast<ssize_t>(sizeof errs);
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    ::close(fds[0]);
    return result;
  }
  int errs[2] = {0, 0};
  const ssize_t got = ::read(fds[0], errs, sizeof errs);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof errs) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.failure = "the child asking for a time namespace did not answer";
    return result;
  }
  if (errs[0] == 0 || errs[1] == 0) {
    result.possible = true;
    result.needsUserNamespace = errs[0] != 0;
  } else if (refusedErrno(errs[0]) && refusedErrno(errs[1])) {
    result.skipReason = std::string("no time namespace: unshare refused: ") + std::strerror(errs[0]) + "; " +
                        std::strerror(errs[1]) + " with a user namespace of its own";
  } else {
    result.failure = std::string("unshare(CLONE_NEWTIME): ") + std::strerror(errs[0]) +
                     "; with a user namespace of its own: " + std::strerror(errs[1]);
  }
  return result;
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
  const TimeNamespace ns = probeTimeNamespace();
  ASSERT_TRUE(ns.failure.empty()) << ns.failure;
  if (!ns.possible) GTEST_SKIP() << ns.skipReason;

  const QStringList filter{QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=Clock.SystemCountIncludesSuspendedTime")};
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MORVANE_CLOCK_PROBE"), QStringLiteral("1"));
  probe.setProcessEnvironment(env);
  // A user namespace of its own lets an ordinary user make the time namespace.
  const QStringList prefix = ns.needsUserNamespace ? QStringList{"-U", "-r", "-T"} : QStringList{"-T"};
  probe.start(QStringLiteral("unshare"), prefix + QStringList{"--boottime", "3600"} + filter);
  ASSERT_TRUE(probe.waitForFinished(120'000)) << "unshare " << prefix.join(' ').toStdString() << ": "
                                              << probe.errorString().toStdString();
  const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
  ASSERT_TRUE(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && output.contains("lead "))
      << "the copy in a time namespace failed (exit " << probe.exitCode() << "): "
      << QString::fromLocal8Bit(probe.readAllStandardError()).toStdString() << output.toStdString();
  const qint64 here = leadOverMonotonicMs();
  const qint64 there = output.section(QStringLiteral("lead "), 1).section('\n', 0, 0).toLongLong();
  EXPECT_NEAR(double(there - here), 3600.0 * 1000, 100.0) << "the count stops while the machine sleeps";
}
#endif

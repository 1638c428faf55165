#include <gtest/gtest.h>

#include <QThread>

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

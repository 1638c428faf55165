#include <gtest/gtest.h>

#include "web/flash/VerdictLog.h"

namespace {

QString line(int i) { return QStringLiteral("refused:port http://h/%1").arg(i); }

}  // namespace

// The log keeps its latest lines only, and what came after a mark is found
// however many lines went out meanwhile.
TEST(VerdictLog, KeepsTheLatestLinesAndWhatCameSinceAMark) {
  VerdictLog log;
  log.add(QStringLiteral("content"), {}, QStringLiteral("http://h/a.gif"));
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("content http://h/a.gif")});
  const qint64 mark = log.count();
  for (int i = 0; i < VerdictLog::kMaxLines + 5; ++i) log.add(QStringLiteral("refused"), QStringLiteral("port"), QStringLiteral("http://h/%1").arg(i));
  EXPECT_EQ(log.lines().size(), VerdictLog::kMaxLines);
  EXPECT_EQ(log.lines().first(), line(5));
  EXPECT_EQ(log.count(), VerdictLog::kMaxLines + 6);
  EXPECT_EQ(log.since(mark).size(), VerdictLog::kMaxLines) << "all that is still kept";
  EXPECT_EQ(log.since(log.count() - 2), (QStringList{line(VerdictLog::kMaxLines + 3), line(VerdictLog::kMaxLines + 4)}));
  EXPECT_TRUE(log.since(log.count()).isEmpty());
}

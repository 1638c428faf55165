// The socket servers each page origin's movies were allowed, as kept in the
// browser store: bounded, expiring, and never worse than an empty list when
// the file is broken.
#include "web/flash/SocketVerdicts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kPage = QStringLiteral("http://user.qzone.qq.com");

TEST(SocketVerdicts, APairIsAHostAndAPort) {
  const struct {
    const char* pair;
    bool ok;
  } cases[] = {
      {"game.example.com:843", true}, {"10.0.0.1:5000", true}, {"[::1]:5000", true}, {"a:65535", true},
      {"a:0", false},    {"a:65536", false}, {"a", false},       {":80", false},       {"a b:80", false},
      {"a/b:80", false}, {"a,b:80", false},  {"a:80x", false},   {"::1:80", false},    {"[zz]:80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SocketVerdicts::isPair(QString::fromLatin1(c.pair)), c.ok) << c.pair;
}

TEST(SocketVerdicts, KeptAcrossARestartAndForgotten) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  {
    SocketVerdicts verdicts(file);
    verdicts.remember(kPage, QStringLiteral("s1.example.com:843"));
    verdicts.remember(kPage, QStringLiteral("s2.example.com:5000"));
    verdicts.remember(QStringLiteral("http://other.example"), QStringLiteral("s3.example.com:5000"));
    verdicts.remember(kPage, QStringLiteral("not a pair"));
  }
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0)
      << "owner-only";
  SocketVerdicts again(file);
  EXPECT_EQ(again.allowed(kPage).size(), 2);
  EXPECT_TRUE(again.allowed(kPage).contains(QStringLiteral("s2.example.com:5000")));
  EXPECT_EQ(again.allowed(QStringLiteral("http://elsewhere.example")), QStringList());
  again.forget(kPage, QStringLiteral("s1.example.com:843"));
  EXPECT_EQ(SocketVerdicts(file).allowed(kPage), QStringList{QStringLiteral("s2.example.com:5000")});
  again.forget(kPage);
  EXPECT_EQ(SocketVerdicts(file).allowed(kPage), QStringList());
  EXPECT_EQ(SocketVerdicts(file).allowed(QStringLiteral("http://other.example")), QStringList{QStringLiteral("s3.example.com:5000")});
}

TEST(SocketVerdicts, BoundedAndExpiring) {
  SocketVerdicts verdicts;  // in memory
  const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-10);
  for (int i = 0; i < SocketVerdicts::kMaxPairsPerOrigin + 5; ++i)
    verdicts.remember(kPage, QStringLiteral("s%1.example.com:843").arg(i), start.addSecs(i));
  const QStringList kept = verdicts.allowed(kPage);
  EXPECT_EQ(kept.size(), SocketVerdicts::kMaxPairsPerOrigin);
  EXPECT_FALSE(kept.contains(QStringLiteral("s0.example.com:843"))) << "the oldest go first";
  EXPECT_TRUE(kept.contains(QStringLiteral("s68.example.com:843")));
  // Past its days a pair is no longer listed.
  EXPECT_EQ(verdicts.allowed(kPage, start.addDays(SocketVerdicts::kKeepDays + 1)), QStringList());
  for (int i = 0; i < SocketVerdicts::kMaxOrigins + 3; ++i)
    verdicts.remember(QStringLiteral("http://o%1.example").arg(i), QStringLiteral("s.example.com:843"), start.addSecs(1000 + i));
  EXPECT_EQ(verdicts.allowed(kPage), QStringList()) << "the origin used longest ago went";
  EXPECT_FALSE(verdicts.allowed(QStringLiteral("http://o%1.example").arg(SocketVerdicts::kMaxOrigins + 2)).isEmpty());
}

TEST(SocketVerdicts, ABrokenFileIsAnEmptyList) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  for (const QByteArray& content : {QByteArray("{"), QByteArray("[1,2]"), QByteArray("{\"http://a\": 5}"),
                                    QByteArray("{\"http://a\": {\"bad pair\": 1999999999}}"), QByteArray(2 * 1024 * 1024, ' ')}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    SocketVerdicts verdicts(file);
    EXPECT_EQ(verdicts.allowed(QStringLiteral("http://a")), QStringList()) << content.left(40).toStdString();
    // And it is written anew, whole, at the next change.
    verdicts.remember(QStringLiteral("http://a"), QStringLiteral("s.example.com:843"));
    EXPECT_EQ(SocketVerdicts(file).allowed(QStringLiteral("http://a")), QStringList{QStringLiteral("s.example.com:843")});
  }
}

}  // namespace

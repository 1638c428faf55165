// The socket servers each page origin's movies were allowed, as kept in the
// browser store: bounded, expiring, and never worse than an empty list when
// the file is broken.
#include "web/flash/SocketVerdicts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <unistd.h>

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
  }  // the last changes are written as the object goes
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0)
      << "owner-only";
  SocketVerdicts again(file);
  EXPECT_EQ(again.allowed(kPage).size(), 2);
  EXPECT_TRUE(again.allowed(kPage).contains(QStringLiteral("s2.example.com:5000")));
  EXPECT_EQ(again.allowed(QStringLiteral("http://elsewhere.example")), QStringList());
  again.forget(kPage, QStringLiteral("s1.example.com:843"));
  again.flush();
  EXPECT_EQ(SocketVerdicts(file).allowed(kPage), QStringList{QStringLiteral("s2.example.com:5000")});
  again.forget(kPage);
  again.flush();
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
    verdicts.flush();
    EXPECT_EQ(SocketVerdicts(file).allowed(QStringLiteral("http://a")), QStringList{QStringLiteral("s.example.com:843")});
  }
}

// Writes `text` as the verdicts file.
void writeFile(const QString& file, const QByteArray& text) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

QByteArray line(const QString& origin, const QString& pair, qint64 secs) {
  return origin.toUtf8() + '\t' + pair.toUtf8() + '\t' + QByteArray::number(secs) + '\n';
}

// What a file holds is read within the same bounds a change keeps: however
// many pairs, origins or bytes it holds, and whatever dates it names.
TEST(SocketVerdicts, AFileIsReadWithinTheBounds) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QByteArray text;
  for (int i = 0; i < SocketVerdicts::kMaxPairsPerOrigin + 20; ++i) text += line(kPage, QStringLiteral("s%1.example.com:843").arg(i), now - 100);
  for (int i = 0; i < SocketVerdicts::kMaxOrigins + 20; ++i) text += line(QStringLiteral("http://o%1.example").arg(i), QStringLiteral("s.example.com:843"), now - 100);
  text += line(QStringLiteral("http://future.example"), QStringLiteral("s.example.com:843"), now + 2 * 24 * 3600);
  text += line(QStringLiteral("http://past.example"), QStringLiteral("s.example.com:843"), now - (SocketVerdicts::kKeepDays + 1) * 24 * 3600);
  writeFile(file, text);
  SocketVerdicts verdicts(file);
  EXPECT_EQ(verdicts.allowed(kPage).size(), SocketVerdicts::kMaxPairsPerOrigin);
  int origins = 1;
  for (int i = 0; i < SocketVerdicts::kMaxOrigins + 20; ++i)
    if (!verdicts.allowed(QStringLiteral("http://o%1.example").arg(i)).isEmpty()) ++origins;
  EXPECT_EQ(origins, SocketVerdicts::kMaxOrigins);
  EXPECT_EQ(verdicts.allowed(QStringLiteral("http://future.example")), QStringList()) << "dated in the future";
  EXPECT_EQ(verdicts.allowed(QStringLiteral("http://past.example")), QStringList()) << "expired";
}

// A file too large, or broken in places, keeps every line that can be read.
TEST(SocketVerdicts, AFileTooLargeOrPartlyBrokenKeepsWhatCanBeRead) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QByteArray text = line(QStringLiteral("http://first.example"), QStringLiteral("s.example.com:843"), now - 10);
  text += "a broken line\n\t\t\nhttp://x.example\tnot a pair\t5\n";
  text += line(QStringLiteral("http://second.example"), QStringLiteral("s.example.com:843"), now - 10);
  // Then far more than a save ever writes.
  while (text.size() < 4 * SocketVerdicts::kMaxFileBytes) text += QByteArray(200, 'x') + '\n';
  text += line(QStringLiteral("http://beyond.example"), QStringLiteral("s.example.com:843"), now - 10);
  writeFile(file, text);
  SocketVerdicts verdicts(file);
  EXPECT_EQ(verdicts.allowed(QStringLiteral("http://first.example")), QStringList{QStringLiteral("s.example.com:843")});
  EXPECT_EQ(verdicts.allowed(QStringLiteral("http://second.example")), QStringList{QStringLiteral("s.example.com:843")});
  EXPECT_EQ(verdicts.allowed(QStringLiteral("http://beyond.example")), QStringList()) << "past the bytes read";
}

// Many changes in a spell are one write, replacing the file (never written
// in place), and what is written stays within the bytes a load reads.
TEST(SocketVerdicts, ChangesAreSavedTogetherByReplacingTheFileWithinItsBytes) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  SocketVerdicts verdicts(file);
  verdicts.remember(kPage, QStringLiteral("first.example.com:843"));
  verdicts.flush();
  ASSERT_EQ(verdicts.writes(), 1);
  // Another name for the file as it is now: a write in place would change it too.
  const QString before = dir.filePath(QStringLiteral("before"));
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(before).constData()), 0);  // a hard link
  QFile old(before);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray oldText = old.readAll();
  old.close();

  // Long names in many origins: far more than the file's bytes allow.
  const QString longHost = QString(200, QLatin1Char('h')) + QStringLiteral(".example.com");
  for (int o = 0; o < SocketVerdicts::kMaxOrigins; ++o)
    for (int p = 0; p < 8; ++p) verdicts.remember(QStringLiteral("http://origin%1.example").arg(o), longHost + QStringLiteral(":%1").arg(1000 + p));
  EXPECT_EQ(verdicts.writes(), 1) << "nothing written in the spell yet";
  verdicts.flush();
  EXPECT_EQ(verdicts.writes(), 2) << "one write for all of them";
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), oldText) << "the file was replaced, not written in place";
  EXPECT_LE(QFileInfo(file).size(), SocketVerdicts::kMaxFileBytes);
  EXPECT_GT(QFileInfo(file).size(), SocketVerdicts::kMaxFileBytes / 2);
  // The newest origin is kept; what is written is read back whole.
  SocketVerdicts again(file);
  EXPECT_EQ(again.allowed(QStringLiteral("http://origin%1.example").arg(SocketVerdicts::kMaxOrigins - 1)).size(), 8);
}

// Without a call to flush, the spell ends by itself after a few seconds.
TEST(SocketVerdicts, ASpellEndsInAWriteByItself) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("flash-sockets.json"));
  SocketVerdicts verdicts(file);
  verdicts.remember(kPage, QStringLiteral("s.example.com:843"));
  QElapsedTimer waited;
  waited.start();
  while (verdicts.writes() == 0 && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_EQ(verdicts.writes(), 1);
  verdicts.flush();
  EXPECT_EQ(SocketVerdicts(file).allowed(kPage), QStringList{QStringLiteral("s.example.com:843")});
}

}  // namespace

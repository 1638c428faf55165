/*
 * Checks CountdownList against fixed tables and against naiveRender, which is a direct form of the
 * list-box rule: each record's items are inserted at the record's line index, clamped to the
 * list's end. Rendering is always relative to kToday. Further tests cover date parsing, line
 * splitting, the kMaxLines cap, and readFile with GBK or UTF-8 files and with unreadable paths.
 * DefaultDataFile writes the 33 built-in records as a GBK file before each of its tests, and load
 * reads them back through readFile.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <unistd.h>

#include "platform/text/Gbk.h"
#include "tools/CountdownList.h"

// Readable failure output for the lists below.
#include "support/QtPrinting.h"

namespace {

// One fixed day for every render test, so the day counts in the tables never change.
const QDate kToday(2012, 1, 4);

// The three item forms: a countdown with the days left for a future record, an expired item for a
// past or due record, and a due-today item.
QString countdown(const QString& d, const QString& name, int n) {
  return QStringLiteral("【%1】距（%2）还有%3天").arg(d, name).arg(n);
}
QString expired(const QString& d, const QString& name) { return QStringLiteral("《%1》在 %2 时到期☆").arg(name, d); }
QString dueToday(const QString& name) { return QStringLiteral(" ※ %1 ※ 在 {今天} 到期★").arg(name); }

// The rule as written for the list box: every item of record j is inserted at
// index j (at the end when the list is shorter).
QStringList naiveRender(const QStringList& lines, const QDate& today) {
  QStringList list;
  // Lines past kMaxLines are ignored, as in render.
  for (qsizetype j = 0; j < qMin<qsizetype>(lines.size(), CountdownList::kMaxLines); ++j)
    for (const QString& item : CountdownList::recordItems(lines[j], today)) list.insert(qMin(j, list.size()), item);
  return list;
}

struct RenderCase {
  const char* what;
  QStringList lines;
  QStringList expected;
};

TEST(CountdownListRender, Table) {
  // The last four cases bound the day count to the signed 16-bit range, with kToday as zero: 32767
  // and -32768 are shown, one beyond either is skipped.
  const RenderCase cases[] = {
      {"empty file", {}, {}},
      {"tomorrow counts one day", {"2012-01-05/A"}, {countdown("2012-01-05", "A", 1)}},
      {"today shows two items", {"2012-01-04/A"}, {dueToday("A"), expired("2012-01-04", "A")}},
      {"yesterday shows only the expired form", {"2012-01-03/A"}, {expired("2012-01-03", "A")}},
      {"long past", {"2011-09-17/飞车时空"}, {expired("2011-09-17", "飞车时空")}},
      {"padded name keeps its blanks", {"2011-09-20/ 四件套 "}, {expired("2011-09-20", " 四件套 ")}},
      {"padded name in a countdown", {"2012-01-18/ 薰衣草 "}, {"【2012-01-18】距（ 薰衣草 ）还有14天"}},
      {"name keeps everything after the first slash", {"2012-03-07/a/b"}, {countdown("2012-03-07", "a/b", 63)}},
      {"empty name", {"2012-01-05/"}, {countdown("2012-01-05", "", 1)}},
      {"date text shown as stored", {"2012-1-5/A"}, {countdown("2012-1-5", "A", 1)}},
      {"blanks around the date are read but kept", {" 2012-01-05 /A"}, {countdown(" 2012-01-05 ", "A", 1)}},
      {"today, future, past",
       {"2012-01-04/A", "2012-02-01/B", "2011-12-01/C"},
       {dueToday("A"), countdown("2012-02-01", "B", 28), expired("2011-12-01", "C"), expired("2012-01-04", "A")}},
      {"two today records, then a future one",
       {"2012-01-04/A", "2012-01-04/B", "2012-01-10/C"},
       {dueToday("A"), dueToday("B"), countdown("2012-01-10", "C", 6), expired("2012-01-04", "B"),
        expired("2012-01-04", "A")}},
      {"line without slash is skipped", {"2012-01-05 A", "2012-01-06/B"}, {countdown("2012-01-06", "B", 2)}},
      {"unreadable dates are skipped",
       {"2012-13-01/A", "2012-02-30/B", "12-01-05/C", "2012-01-05x/D", "/E", "2012/01/05", "二〇一二-01-05/F",
        "2012-001-05/G", "0000-01-01/H", "", "2012-01-05/ok"},
       {countdown("2012-01-05", "ok", 1)}},
      {"skipped lines still take their position; a short list appends",
       {"2012-01-04/T", "bad", "bad", "2012-01-05/F"},
       {dueToday("T"), expired("2012-01-04", "T"), countdown("2012-01-05", "F", 1)}},
      {"a today record past the end: each of its two insertions appends",
       {"bad", "2012-01-04/T"},
       {expired("2012-01-04", "T"), dueToday("T")}},
      {"16-bit day count: largest", {"2101-09-21/A"}, {countdown("2101-09-21", "A", 32767)}},
      {"16-bit day count: one too many is skipped, never wrapped", {"2101-09-22/A"}, {}},
      {"16-bit day count: smallest", {"1922-04-18/A"}, {expired("1922-04-18", "A")}},
      {"16-bit day count: one too few is skipped", {"1922-04-17/A"}, {}},
  };
  for (const RenderCase& c : cases) {
    EXPECT_EQ(CountdownList::render(c.lines, kToday), c.expected) << c.what;
    // The reference is held to the same table, so a wrong table entry shows up as a disagreement
    // with it and not only as a renderer failure.
    EXPECT_EQ(naiveRender(c.lines, kToday), c.expected) << "reference disagrees with the table: " << c.what;
  }
}

// The fast insertion must give exactly what inserting item by item gives,
// also with bad lines that make the list shorter than the line position.
TEST(CountdownListRender, MatchesItemByItemInsertion) {
  // A fixed seed makes any failing round repeat; the failure message lists the lines of that
  // round.
  QRandomGenerator rng(20120104);
  // Two of the five kinds are always skipped, which leaves the list shorter than the line index
  // and exercises the clamp.
  const QStringList kinds = {"2012-01-04/today", "2012-01-09/future", "2011-11-11/past", "no slash", "2012-99-01/bad"};
  for (int round = 0; round < 1000; ++round) {
    QStringList lines;
    // 0 to 39 lines per round, so empty input is covered too.
    const int n = rng.bounded(40);
    // The index suffix makes every name distinct, so an item in the wrong place cannot match by
    // chance.
    for (int i = 0; i < n; ++i) lines.append(kinds[rng.bounded(kinds.size())] + QString::number(i));
    ASSERT_EQ(CountdownList::render(lines, kToday), naiveRender(lines, kToday)) << lines.join('|').toStdString();
  }
}

TEST(CountdownListRender, ReadsAtMost32767Lines) {
  // kMaxLines future records and one more after them; the extra record must not appear.
  QStringList lines(CountdownList::kMaxLines, QStringLiteral("2012-01-05/A"));
  lines.append(QStringLiteral("2012-01-05/beyond"));
  const QStringList out = CountdownList::render(lines, kToday);
  // A future record gives exactly one item, so the size equals the number of lines read.
  EXPECT_EQ(out.size(), CountdownList::kMaxLines);
  EXPECT_FALSE(out.contains(countdown("2012-01-05", "beyond", 1)));

  // All records dated today: every today item, then every expired item bottom-up.
  QStringList today;
  for (int i = 0; i < CountdownList::kMaxLines; ++i) today.append(QStringLiteral("2012-01-04/%1").arg(i));
  const QStringList both = CountdownList::render(today, kToday);
  // A record due today gives two items, doubling the size.
  ASSERT_EQ(both.size(), 2 * CountdownList::kMaxLines);
  EXPECT_EQ(both.first(), dueToday("0"));
  // The due-today items keep record order from the top; the expired items follow in reverse record
  // order, ending with record 0.
  EXPECT_EQ(both[CountdownList::kMaxLines - 1], dueToday("32766"));
  EXPECT_EQ(both[CountdownList::kMaxLines], expired("2012-01-04", "32766"));
  EXPECT_EQ(both.last(), expired("2012-01-04", "0"));
}

TEST(CountdownListParseDate, Table) {
  struct Case {
    const char* text;
    QDate expected;  // invalid: rejected
  };
  // Accepted: a four-digit year, '-' or '/' used in both places, and surrounding whitespace.
  // Rejected: mixed separators, a sign, missing or extra fields, and days or months outside the
  // calendar.
  const Case cases[] = {
      {"2012-01-04", QDate(2012, 1, 4)}, {"2012-1-4", QDate(2012, 1, 4)},   {"2012/1/4", QDate(2012, 1, 4)},
      {"2012/01/04", QDate(2012, 1, 4)}, {" 2012-01-04\t", QDate(2012, 1, 4)}, {"2012-02-29", QDate(2012, 2, 29)},
      {"2011-02-29", QDate()},           {"2012-1/4", QDate()},             {"2012.1.4", QDate()},
      {"12-1-4", QDate()},               {"20120-1-4", QDate()},            {"2012-1-", QDate()},
      {"2012--4", QDate()},              {"2012-1-4-", QDate()},            {"2012-00-10", QDate()},
      {"2012-1-32", QDate()},            {"", QDate()},                     {"+2012-1-4", QDate()},
  };
  for (const Case& c : cases) {
    // An empty optional means the text was rejected.
    const std::optional<QDate> got = CountdownList::parseDate(QString::fromUtf8(c.text));
    if (c.expected.isValid()) {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.expected) << c.text;
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

TEST(CountdownListSplitLines, Table) {
  struct Case {
    QString text;
    QStringList expected;
  };
  // Lines split on CRLF or a lone LF; a lone CR stays inside the line. One final line end adds no
  // empty line, but a blank line before it is kept.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb\r\n", {"a\rb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CountdownList::splitLines(c.text), c.expected) << c.text.toStdString();
}

// The 33 records the start-up writes as the default data file.
const char* const kDefaultLines[] = {
    "2011-09-20/ 四件套 ", "2011-09-18/月光狂想", "2011-09-18/甜点广场", "2012-01-04/加州阳光",
    "2012-01-18/ 薰衣草 ", "2012-01-04/碧海风情", "2011-12-10/心心相印", "2012-01-04/海底迷情",
    "2011-12-10/欢乐游园", "2011-12-25/龙舟端午", "2012-01-04/浪漫山谷", "2012-01-25/沙城风情",
    "2012-02-05/傣族风情", "2012-02-15/神秘星球", "2012-02-21/七夕之恋", "2012-02-28/侏罗纪园",
    "2012-03-07/崖顶风情", "2012-03-06/疯狂足球", "2011-09-21/水涧莲池", "2011-10-28/鬼夜传说",
    "2011-11-02/异度空间", "2011-11-10/神秘玛雅", "2011-12-10/布艺之家", "2012-01-19/白雪皑皑",
    "2011-09-17/飞车时空", "2011-10-03/马戏团家", "2011-10-18/空岛居民", "2011-10-24/生日快乐",
    "2011-12-03/ 阿拉伯 ", "2011-12-03/秘密花园", "2012-01-08/蘑菇森林", "2012-01-08/温暖蜗居",
    "2012-01-15/竹屋映画",
};

class DefaultDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    QString text;
    // Every line ends with CRLF, the last one included, as in the default file.
    for (const char* line : kDefaultLines) text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    const QByteArray bytes = gbk::encode(text);
    // "四" is CB C4 in GBK: the file really is GBK, not UTF-8.
    ASSERT_TRUE(bytes.contains("\xCB\xC4"));
    m_path = m_dir.filePath(QStringLiteral("Morvane.tksj"));
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList load(const QDate& today) {
    // Every load also checks that readFile found all 33 lines and reported no error.
    const CountdownList::FileLines file = CountdownList::readFile(m_path);
    EXPECT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    EXPECT_EQ(file.lines.size(), 33);
    return CountdownList::render(file.lines, today);
  }
  QTemporaryDir m_dir;
  QString m_path;
};

TEST_F(DefaultDataFile, AfterTheLastDateAllAreExpiredInFileOrder) {
  // One day after the latest record, all records are past: one expired item each, left in file
  // order.
  const QStringList out = load(QDate(2012, 3, 8));
  ASSERT_EQ(out.size(), 33);
  for (int i = 0; i < 33; ++i) {
    const QString line = QString::fromUtf8(kDefaultLines[i]);
    EXPECT_EQ(out[i], expired(line.left(10), line.mid(11))) << i;
  }
  // Still the same years later.
  EXPECT_EQ(load(QDate(2024, 5, 26)), out);
}

TEST_F(DefaultDataFile, OnTheFourthOfJanuary2012) {
  const QStringList out = load(kToday);
  // Four records are due that day: one item per record, then their expired items bottom-up.
  ASSERT_EQ(out.size(), 37);
  // Each record's first item stays at its own index; the extra expired items end up below all of
  // them.
  EXPECT_EQ(out[0], expired("2011-09-20", " 四件套 "));
  EXPECT_EQ(out[3], dueToday("加州阳光"));
  EXPECT_EQ(out[4], countdown("2012-01-18", " 薰衣草 ", 14));
  EXPECT_EQ(out[5], dueToday("碧海风情"));
  EXPECT_EQ(out[10], dueToday("浪漫山谷"));
  EXPECT_EQ(out[16], countdown("2012-03-07", "崖顶风情", 63));
  EXPECT_EQ(out[30], countdown("2012-01-08", "蘑菇森林", 4));
  EXPECT_EQ(out[32], countdown("2012-01-15", "竹屋映画", 11));
  EXPECT_EQ(out.mid(33), (QStringList{expired("2012-01-04", "浪漫山谷"), expired("2012-01-04", "海底迷情"),
                                      expired("2012-01-04", "碧海风情"), expired("2012-01-04", "加州阳光")}));

  // Every position, from the rule stated per record.
  QStringList expected;
  QStringList dueExpired;
  for (const char* raw : kDefaultLines) {
    const QString line = QString::fromUtf8(raw);
    // Every default line has a 10-character date and then '/', so left(10) is the date and mid(11)
    // is the name.
    const QDate date = QDate::fromString(line.left(10), QStringLiteral("yyyy-MM-dd"));
    const qint64 n = kToday.daysTo(date);
    if (n > 0) expected.append(countdown(line.left(10), line.mid(11), int(n)));
    if (n < 0) expected.append(expired(line.left(10), line.mid(11)));
    if (n == 0) {
      expected.append(dueToday(line.mid(11)));
      // prepend reverses the due records, matching their bottom-up order at the end of the list.
      dueExpired.prepend(expired(line.left(10), line.mid(11)));
    }
  }
  EXPECT_EQ(out, expected + dueExpired);
}

TEST(CountdownListReadFile, BadFilesGiveNoLinesAndANote) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath(QStringLiteral("missing.tksj"));
  const QString folder = dir.filePath(QStringLiteral("folder.tksj"));
  ASSERT_TRUE(QDir().mkdir(folder));
  // A missing file and a folder must each give no lines and a note naming the path.
  QStringList bad = {missing, folder};
  const QString locked = dir.filePath(QStringLiteral("locked.tksj"));
  // For root the file stays readable despite its mode, so the locked case is only added for other
  // users.
  if (::geteuid() != 0) {  // root reads it anyway
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("2012-01-05/A\r\n");
    f.close();
    // The owner may write but not read.
    ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
    bad.append(locked);
  }
  for (const QString& path : bad) {
    const CountdownList::FileLines r = CountdownList::readFile(path);
    EXPECT_TRUE(r.lines.isEmpty()) << path.toStdString();
    EXPECT_TRUE(r.error.contains(path)) << path.toStdString() << " note: " << r.error.toStdString();
  }
  EXPECT_FALSE(QFile::exists(missing)) << "reading must not create the file";

  // A zero-byte file is not an error; it simply has no lines.
  const QString empty = dir.filePath(QStringLiteral("empty.tksj"));
  QFile f(empty);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const CountdownList::FileLines r = CountdownList::readFile(empty);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_TRUE(r.lines.isEmpty());
}

// The desktop's editor saves UTF-8, sometimes with a byte-order mark; the
// program's own format, GBK, stays the default.
TEST(CountdownListReadFile, ReadsUtf8FromAnEditorAndGbkOtherwise) {
  const QString names = QStringLiteral("2012-01-05/金色马车\r\n2012-02-01/花园");
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"GBK, as the program writes", gbk::encode(names)},
      {"UTF-8", names.toUtf8()},
      {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + names.toUtf8()},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    // The same path is reused, and Truncate replaces the previous case's bytes.
    const QString path = dir.filePath(QStringLiteral("data.tksj"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    const CountdownList::FileLines r = CountdownList::readFile(path);
    // The byte-order mark must not show up at the start of the first line.
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("2012-01-05/金色马车"), QStringLiteral("2012-02-01/花园")})) << c.what;
  }
  // ASCII reads the same either way; bytes that are not UTF-8 are GBK.
  EXPECT_EQ(CountdownList::decodeDataFile("2012-01-05/A"), QStringLiteral("2012-01-05/A"));
  // Bytes that are not valid UTF-8 are decoded as GBK.
  EXPECT_EQ(CountdownList::decodeDataFile("\xBD\xF0"), QStringLiteral("金"));
}

TEST(CountdownListReadFile, ReadsAtMost32767Lines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.tksj"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Lines are numbered from 1, so the last line kept must carry the number kMaxLines.
  for (int i = 1; i <= CountdownList::kMaxLines + 5; ++i) f.write(gbk::encode(QStringLiteral("2012-01-05/装扮%1\r\n").arg(i)));
  f.close();
  const CountdownList::FileLines r = CountdownList::readFile(path);
  ASSERT_EQ(r.lines.size(), CountdownList::kMaxLines);
  EXPECT_EQ(r.lines.first(), QStringLiteral("2012-01-05/装扮1"));
  EXPECT_EQ(r.lines.last(), QStringLiteral("2012-01-05/装扮32767"));
}

}  // namespace

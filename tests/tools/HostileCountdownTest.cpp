// The countdown tool on data files the user may have mangled: every bad line
// is skipped (its line still counts as a position), at most 32767 lines are
// read, and the file is never written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "mainwindow/Form1.h"
#include "platform/RunState.h"
#include "platform/text/Gbk.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/HardeningSupport.h"
#include "support/TempDriveC.h"
#include "tools/tksjs.h"

#include "support/QtPrinting.h"

namespace {

QByteArray g(const QString& text) { return gbk::encode(text); }

// A fixed date that SetUp puts on the run clock; every day count in the expected texts is taken
// from it, so the results do not depend on the real date.
const QDate kToday(2012, 1, 4);

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// Builds the expected text for a record dated after today. The first arg call fills %1 with the
// date and %2 with the name, and the second fills %3 with the day count. For example,
// kToday.addDays(6) gives 2012-01-10 and 6.
QString ahead(const QString& name, const QDate& d) {
  return QStringLiteral("【%1】距（%2）还有%3天").arg(dateText(d), name).arg(kToday.daysTo(d));
}
// The expected text for a record whose date has passed: name first, then date, with no day count.
QString expired(const QString& name, const QDate& d) { return QStringLiteral("《%1》在 %2 时到期☆").arg(name, dateText(d)); }

// A file saved as UTF-16 by an editor: read as GBK, its NUL bytes spoil every date.
QByteArray utf16le(const QString& text) {
  // FF FE is the little-endian byte-order mark. Each UTF-16 code unit then gives its low byte
  // before its high byte, so ASCII text turns into each byte followed by a NUL.
  QByteArray out("\xFF\xFE");
  for (QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

// Copies the list texts in display order, so a whole list can be compared with one EXPECT_EQ.
QStringList items(const tksjs* w) {
  QStringList out;
  for (int i = 0; i < w->List1->count(); ++i) out << w->List1->item(i)->text();
  return out;
}

class HostileCountdown : public ::testing::Test {
 protected:
  // Pins local time to 09:00 on kToday, so every day count in the expected texts is fixed.
  void SetUp() override { RunState::current().clock().setLocalNow(QDateTime(kToday, QTime(9, 0))); }
  void TearDown() override { gui_test::closeAllWindows(); }
  // The host path of the countdown file inside the temporary drive, used for QFileInfo and for
  // making a folder in its place.
  QString dataLocal() const { return drive.local(paths::countdownFile()); }
  // Shows the tool, refreshes it once more, and checks that neither touched the file.
  tksjs* showAndRefresh(const QByteArray& bytes) {
    // Taken before the window is shown, so that neither the load nor the refresh may change the
    // modification time. The bytes are compared as well.
    const QDateTime modified = QFileInfo(dataLocal()).lastModified();
    tksjs* w = gui_test::session().showCountdownList();
    // Loads again and then refreshes on the same bytes. The list is checked after this, so a
    // refresh must replace the items rather than add to them.
    w->Form_Load();
    w->shuaxin_Click();
    EXPECT_TRUE(drive.readFile(paths::countdownFile()) == bytes);
    EXPECT_EQ(QFileInfo(dataLocal()).lastModified(), modified);
    return w;
  }
  // Starts the program with the countdown tool among its start-up windows; returns the tool.
  tksjs* startWithTheCountdownTool() {
    QByteArray settings = SettingsStore::defaultFileBytes();
    // Switches the start-up flag in the default settings bytes from 0 to 1. Both sides are
    // GBK-encoded, so the replacement matches the file's own bytes.
    settings.replace(g(QStringLiteral("倒计时工具=0")), g(QStringLiteral("倒计时工具=1")));
    drive.writeFile(paths::settingsFile(), settings);
    gui_test::session().start();
    EXPECT_NE(gui_test::session().defaultWindow(), nullptr);
    EXPECT_TRUE(gui_test::session().defaultWindow() && gui_test::session().defaultWindow()->isVisible());
    return gui_test::session().countdownList();
  }
  // The paths resolve into this temporary drive. messages collects the message boxes, which the
  // tests check are empty, or hold exactly one.
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

TEST_F(HostileCountdown, BadLinesAreSkippedAndTheRestShown) {
  // 2012-01-10, six days ahead of kToday.
  const QDate soon = kToday.addDays(6);
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {"days outside the 16-bit range",
       g(QStringLiteral("%1/last in range\r\n%2/first out\r\n%3/oldest in range\r\n%4/first out before\r\n"
                        "2200-01-01/far\r\n1800-01-01/old\r\n9999-12-31/max\r\n0001-01-01/min\r\n%5/ok\r\n")
             .arg(dateText(kToday.addDays(32767)), dateText(kToday.addDays(32768)), dateText(kToday.addDays(-32768)),
                  dateText(kToday.addDays(-32769)), dateText(soon))),
       // Each record goes in at its line position (or the end): the expired one at 2 lands
       // below the first, "ok" at position 8 goes to the end.
       {ahead(QStringLiteral("last in range"), kToday.addDays(32767)),
        expired(QStringLiteral("oldest in range"), kToday.addDays(-32768)), ahead(QStringLiteral("ok"), soon)}},
      {"lines without a slash",
       g(QStringLiteral("2012-01-10 no slash\r\n\r\n   \r\n\t\r\n%1/ok\r\n-\r\n").arg(dateText(soon))),
       {ahead(QStringLiteral("ok"), soon)}},
      {"dates that are no dates",
       g(QStringLiteral("2012-02-30/no such day\r\n12-01-10/short year\r\n2012-1-10/one digit\r\n"
                        "２０１２-01-10/wide digits\r\n/no date\r\n")),
       // The date is shown as written.
       {QStringLiteral("【2012-1-10】距（one digit）还有6天")}},
      {"one line of 1 MB without an end", g(QStringLiteral("2012-01-10/")) + QByteArray(1 << 20, 'n'),
       {ahead(QString(1 << 20, QLatin1Char('n')), kToday.addDays(6))}},
      {"UTF-16 with a byte-order mark", utf16le(QStringLiteral("2012-01-10/x\r\n")), {}},
      {"empty file", QByteArray(), {}},
  };
  // Every case must give its list with an empty note: bad content is skipped silently, unlike an
  // unreadable file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drive.writeFile(paths::countdownFile(), c.bytes);
    tksjs* w = showAndRefresh(c.bytes);
    EXPECT_EQ(items(w), c.expected);
    EXPECT_TRUE(w->note().isEmpty()) << w->note().toStdString();
    // Closes the window so that the next case gets a new one, which loads the new bytes.
    gui_test::closeAllWindows();
  }
  // Across all cases no message box appeared.
  EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(HostileCountdown, BinaryGarbageShowsAnEmptyList) {
  // The fixed seed gives the same 512 KiB of bytes (each 0 to 255) on every run.
  QRandomGenerator rng(4242);
  QByteArray garbage(512 * 1024, '\0');
  for (char& b : garbage) b = static_cast<char>(rng.bounded(256));
  drive.writeFile(paths::countdownFile(), garbage);
  tksjs* w = showAndRefresh(garbage);
  EXPECT_EQ(w->List1->count(), 0);
  EXPECT_TRUE(w->note().isEmpty());
}

TEST_F(HostileCountdown, HundredThousandLinesAtStartUpShowTheFirst32767AndKeepTheFile) {
  QByteArray data;
  // The rightJustified call pads the index to six digits, so i = 42 gives "n000042" and names sort
  // with line order.
  for (int i = 0; i < 100000; ++i)
    data += "2012-01-10/n" + QByteArray::number(i).rightJustified(6, '0') + "\r\n";
  drive.writeFile(paths::countdownFile(), data);
  tksjs* w = startWithTheCountdownTool();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->List1->count(), 32767);
  EXPECT_EQ(w->List1->item(0)->text(), ahead(QStringLiteral("n000000"), kToday.addDays(6)));
  EXPECT_EQ(w->List1->item(32766)->text(), ahead(QStringLiteral("n032766"), kToday.addDays(6)));
  EXPECT_TRUE(drive.readFile(paths::countdownFile()) == data);
  // A refresh reads again under the same limit and still leaves the file untouched.
  w->shuaxin_Click();
  EXPECT_EQ(w->List1->count(), 32767);
  EXPECT_TRUE(drive.readFile(paths::countdownFile()) == data);
}

TEST_F(HostileCountdown, FolderInPlaceOfTheDataFileGivesOneMessageAndANote) {
  // Makes a directory at the data file's own path, so opening it fails with EISDIR.
  QDir().mkpath(dataLocal());
  tksjs* w = startWithTheCountdownTool();
  // Exactly one message must name both the path and the OS error text. The note names the path
  // too, and the folder is left in place.
  const QStringList texts = hardening::settledMessages(messages);
  ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts[0].contains(dataLocal())) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(hardening::osError(EISDIR))) << texts[0].toStdString();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->List1->count(), 0);
  EXPECT_TRUE(w->note().contains(dataLocal())) << w->note().toStdString();
  EXPECT_TRUE(QFileInfo(dataLocal()).isDir());
}

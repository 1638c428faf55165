#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/MorvanePaths.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "formats/PathText.h"
#include "formats/Profile.h"
#include "platform/text/Gbk.h"
#include "support/TempDriveC.h"

namespace {

namespace keys = settings_keys;

QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

class SettingsStoreTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir().mkpath(drive.local(paths::settingsFolder())); }
  QString file() const { return drive.local(paths::settingsFile()); }
  unsigned mode() const {
    struct stat st {};
    return ::stat(file().toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // Files in the settings folder other than saveset.ini (anything a save left behind).
  QStringList strayFiles() const {
    QStringList names = QDir(drive.local(paths::settingsFolder())).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("saveset.ini"));
    return names;
  }
  TempDriveC drive;
};

TEST_F(SettingsStoreTransactionTest, NothingReachesTheFileBeforeCommit) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  {
    SettingsStoreTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QStringLiteral("12345")));
    EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  }
  // Abandoned: the file is as it was and nothing is left beside it.
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

TEST_F(SettingsStoreTransactionTest, CommitReplacesValuesInPlaceAndAddsMissingKeysInWriteOrder) {
  drive.writeFile(paths::settingsFile(), g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n"));
  ::chmod(file().toLocal8Bit().constData(), 0640);
  {
    SettingsStoreTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_frist"), QStringLiteral("关于"), QStringLiteral("1")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QString()));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
    // A transaction commits once.
    EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("9")));
    EXPECT_FALSE(t.commit());
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()),
            g("[tk_frist]\r\n运行版本=6.012\r\n关于=1\r\n[tk_main]\r\n黄手=0.7\r\n回车=0.2\r\n[tk_admin]\r\nzz01=\r\n"));
  // A saved file holds passwords: it ends up readable by its owner only.
  EXPECT_EQ(mode(), 0600u);
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(SettingsStoreTransactionTest, MissingFileIsCreatedPrivate) {
  {
    SettingsStoreTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("1")));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()), g("[tk_main]\r\n黄手=1\r\n"));
  EXPECT_EQ(mode(), 0600u);
}

// One key in a transaction of its own: replaced in place, the file made
// private, and a read-only file refused with a reason and left as it was.
TEST_F(SettingsStoreTransactionTest, OneKeyReplacesItAndReportsFailure) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
  SettingsStoreTransaction first;
  ASSERT_TRUE(first.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("1.5")));
  ASSERT_TRUE(first.commit()) << first.error().toStdString();
  EXPECT_EQ(QFileInfo(file()).permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  QByteArray expected = SettingsStore::defaultFileBytes();
  expected.replace(g("黄手=0.5"), g("黄手=1.5"));
  EXPECT_EQ(drive.readFile(paths::settingsFile()), expected);

  QFile::setPermissions(file(), QFileDevice::ReadOwner);
  SettingsStoreTransaction second;
  EXPECT_FALSE(second.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("9")));
  EXPECT_FALSE(second.commit());
  EXPECT_FALSE(second.error().isEmpty());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), expected);
}

TEST_F(SettingsStoreTransactionTest, ReadOnlyFileFailsAtTheFirstWriteNamingTheFile) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  ::chmod(file().toLocal8Bit().constData(), 0444);
  {
    SettingsStoreTransaction t(file());
    EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
    // Once failed, nothing further is written nor committed.
    EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
    EXPECT_FALSE(t.commit());
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(SettingsStoreTransactionTest, FileTurnedReadOnlyBeforeCommitStaysUnchanged) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  SettingsStoreTransaction t(file());
  ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  ::chmod(file().toLocal8Bit().constData(), 0444);
  EXPECT_FALSE(t.commit());
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
}

TEST_F(SettingsStoreTransactionTest, MissingFolderFailsNamingTheFile) {
  QDir(drive.local(paths::settingsFolder())).removeRecursively();
  SettingsStoreTransaction t(file());
  EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_FALSE(t.commit());
  EXPECT_FALSE(QFileInfo::exists(file()));
}

// A line break in a value would add keys or sections: the whole save is
// refused at that key, keys written before it included.
TEST_F(SettingsStoreTransactionTest, ARefusedKeyFailsTheWholeSaveNamingTheFile) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  SettingsStoreTransaction t(file());
  ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  EXPECT_FALSE(t.write(QStringLiteral("tk_admin"), QStringLiteral("xx01"), QStringLiteral("pw\r\n[tk_vip]\r\ndravo=1")));
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
  EXPECT_FALSE(t.commit());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
}

// Two running copies of the program may save at once: each commits the file
// it read with its own keys in it, never a file made from nothing, so the later
// save replaces the earlier one whole (the earlier one's settings are gone).
TEST_F(SettingsStoreTransactionTest, TwoInterleavedSavesTheLaterReplacesTheEarlierWhole) {
  const QByteArray original = g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n");
  drive.writeFile(paths::settingsFile(), original);
  {
    SettingsStoreTransaction first(file());
    SettingsStoreTransaction second(file());
    ASSERT_TRUE(first.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(second.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
    ASSERT_TRUE(first.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QStringLiteral("111")));
    ASSERT_TRUE(second.write(QStringLiteral("tk_admin"), QStringLiteral("zz02"), QStringLiteral("222")));
    ASSERT_TRUE(first.commit()) << first.error().toStdString();
    EXPECT_EQ(drive.readFile(paths::settingsFile()),
              g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.7\r\n[tk_admin]\r\nzz01=111\r\n"));
    // The later save wins as a whole, made from the file it read: still every setting of it.
    ASSERT_TRUE(second.commit()) << second.error().toStdString();
    EXPECT_EQ(drive.readFile(paths::settingsFile()),
              g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n回车=0.2\r\n[tk_admin]\r\nzz02=222\r\n"));
  }
  EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

TEST_F(SettingsStoreTransactionTest, AFileTakenAwayMidSaveIsWrittenWholeFromWhatWasRead) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  SettingsStoreTransaction t(file());
  ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  ASSERT_TRUE(QFile::remove(file()));
  ASSERT_TRUE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QStringLiteral("111")));
  ASSERT_TRUE(t.commit()) << t.error().toStdString();
  QByteArray expected = SettingsStore::defaultFileBytes();
  expected.replace(g("黄手=0.5"), g("黄手=0.7")).replace(g("zz01=0"), g("zz01=111"));
  EXPECT_EQ(drive.readFile(paths::settingsFile()), expected);
}

// ---------------------------------------------------------------------------
// The same bytes as one profile write per key, which is how the settings file
// was saved before (the dialog on a working copy, one key straight on the
// file): each edit list runs through profile::put on one scratch file and
// through a transaction on another, from the same starting file.

struct Edit {
  QString section, key, value;
};

std::string bytesOf(const QString& text) { return gbk::encode(text).toStdString(); }

std::optional<QByteArray> readBytes(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

void put(const QString& path, const std::optional<QByteArray>& bytes) {
  QFile::remove(path);
  if (!bytes) return;
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(*bytes), bytes->size());
}

std::string hex(const std::optional<QByteArray>& b) { return b ? b->toHex().toStdString() : "(no file)"; }

// Runs `edits` both ways from `initial` in folders "per-key" and "transaction" under `root`.
void expectSameBytes(const QString& root, const std::optional<QByteArray>& initial, const std::vector<Edit>& edits) {
  const QString oldFile = root + QStringLiteral("/per-key/saveset.ini");
  const QString newFile = root + QStringLiteral("/transaction/saveset.ini");
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/per-key")));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/transaction")));
  put(oldFile, initial);
  put(newFile, initial);

  // Key by key until the first failure, where the save stopped.
  std::size_t failedAt = edits.size();
  std::string oldError;
  for (std::size_t i = 0; i < edits.size() && failedAt == edits.size(); ++i)
    if (!profile::put(bytesOf(edits[i].section), bytesOf(edits[i].key), bytesOf(edits[i].value), path_text::toPath(oldFile),
                      &oldError))
      failedAt = i;

  SettingsStoreTransaction t(newFile);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const bool ok = t.write(edits[i].section, edits[i].key, edits[i].value);
    EXPECT_EQ(ok, i < failedAt) << "edit " << i << ": " << t.error().toStdString();
    if (!ok) break;
  }
  EXPECT_EQ(t.commit(), failedAt == edits.size()) << t.error().toStdString();
  if (failedAt == edits.size()) {
    EXPECT_EQ(hex(readBytes(newFile)), hex(readBytes(oldFile)));
  } else {
    // The same reason, about its own file; and a failed save leaves the file as it was.
    EXPECT_EQ(t.error().replace(newFile, oldFile).toStdString(), oldError);
    EXPECT_EQ(hex(readBytes(newFile)), hex(initial));
  }
}

std::vector<Edit> dialogSave(const QString& period, bool withSlots, const QString& password = QStringLiteral("pw")) {
  std::vector<Edit> e;
  auto add = [&](const keys::Key& k, const QString& v) { e.push_back({k.sectionText(), k.nameText(), v}); };
  add(keys::kYellowHandPeriod, period);
  add(keys::kEnterPeriod, QStringLiteral("0.1"));
  add(keys::kCountdownTool, QStringLiteral("1"));
  add(keys::kFarmData, QStringLiteral("0"));
  add(keys::kAbout, QStringLiteral("0"));
  add(keys::kAlarmTool, QStringLiteral("1"));
  add(keys::kAutoTools, QStringLiteral("0"));
  for (int i = 0; withSlots && i < 3; ++i) {
    add(keys::kPassword[i], password + QString::number(i));
    add(keys::kDisplayName[i], QStringLiteral("大号ｘ😀%1").arg(i));  // GBK cannot hold the face
    add(keys::kAccount[i], i == 1 ? QString() : QStringLiteral(" 1000%1 ").arg(i));
  }
  return e;
}

QByteArray utf16(const QString& text, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
  for (QChar c : text) {
    const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode() & 0xFF);
    out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
  }
  return out;
}

// The dialog's saves, written out by hand. Each expected file below follows
// the recorded rules (tests/data/ini-golden.jsonl), not the profile engine:
// a value replaced in place in the first section of that name, in the key's
// own spelling; a new key at the end of that section, a new section at the
// end of the file; blanks trimmed around names and values and lines rewritten
// with CR LF wherever the engine reads the file again (so only the last key
// written keeps its trailing blank); what GBK cannot hold becomes "?"; a file
// with a byte-order mark stays in its encoding. Both the transaction and one
// profile::put per key must give these bytes, so a fault in the editor they
// share shows. A save with a line break in a value fails at that key; the
// transaction then leaves the file as it was.

// `lines` with CR LF after each, in GBK or in the encoding a byte-order mark names.
enum class Encoding { Gbk, Utf8Bom, Utf16Le, Utf16Be };
QByteArray fileOf(const QStringList& lines, Encoding encoding = Encoding::Gbk) {
  const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  switch (encoding) {
    case Encoding::Gbk: return gbk::encode(text);
    case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16Le: return utf16(text, false);
    case Encoding::Utf16Be: return utf16(text, true);
  }
  return {};
}

// The switches save ("switches only", "values already there") on each kind of file, by its 黄手 value.
QStringList freshSwitches(const QString& p) {
  return {"[tk_main]", "黄手=" + p, "回车=0.1", "闹铃工具=1", "自动工具=0", "[tk_frist]", "倒计时工具=1", "农牧场数据=0", "关于=0"};
}
QStringList defaultSwitches(const QString& p) {
  return {"[tk_frist]", "倒计时工具=1", "农牧场数据=0", "关于=0",     "运行版本=6.012", "[tk_main]",   "闹铃工具=1",
          "自动工具=0", "黄手=" + p,    "回车=0.1",     "[tk_admin]", "xx01=0",         "xx02=0",      "xx03=0",
          "yy01=自定义1", "yy02=自定义2", "yy03=自定义3", "zz01=0",     "zz02=0",         "zz03=0",      "[tk_vip]",
          "dravo=0"};
}
QStringList bomSwitches(const QString& p) {
  return {"[tk_main]", "黄手=" + p,  "回车=0.1",   "闹铃工具=1", "自动工具=0", "[tk_admin]", "xx01=旧", "yy02=名",
          "[tk_frist]", "倒计时工具=1", "农牧场数据=0", "关于=0"};
}
QStringList duplicateSwitches(const QString& p) {
  return {"[tk_main]", "黄手=" + p, "黄手=2",     "回车=0.1", "闹铃工具=1", "自动工具=0", "[TK_MAIN]",  "回车=3",
          "[tk_admin]", "XX01=a",    "[tk_admin]", "xx01=b",   "zz02=c",     "[tk_frist]", "倒计时工具=1", "农牧场数据=0",
          "关于=0"};
}
QStringList looseSwitches(const QString& p) {
  return {"; note", "[tk_main]", "黄手=" + p, "no equals sign", "回车=0.1", "闹铃工具=1", "自动工具=0",
          "[tk_frist]", "关于=0", "倒计时工具=1", "农牧场数据=0", "[tk_vip]", "dravo=7"};
}
// The bytes GBK cannot read stay as they were; a lone lead byte at a line's end becomes "?".
QByteArray notGbkSwitches(const QString& p) {
  return QByteArray("[tk_admin]\r\nyy01=A\xff\x80Z\r\n") +
         fileOf({"[tk_main]", "?", "黄手=" + p, "回车=0.1", "闹铃工具=1", "自动工具=0", "[tk_frist]", "倒计时工具=1",
                 "农牧场数据=0", "关于=0"});
}

// The slots of "all slots", in the order the save writes them; a section's keys it already holds stay in place.
const QStringList kSlotLines{"xx01=pw0", "yy01=大号ｘ?0", "zz01=10000", "xx02=pw1", "yy02=大号ｘ?1",
                             "zz02=",    "xx03=pw2",     "yy03=大号ｘ?2", "zz03=10002 "};

TEST(SettingsStoreTransactionBytes, DialogSavesWriteTheRecordedRulesBytes) {
  const QString some = QStringLiteral("[tk_main]\r\n黄手=0.5\r\n[tk_admin]\r\nxx01=旧\r\nyy02=名\r\n");
  const struct {
    const char* name;
    std::optional<QByteArray> bytes;
  } files[] = {
      {"missing file", std::nullopt},
      {"empty file", QByteArray()},
      {"default file", SettingsStore::defaultFileBytes()},
      {"UTF-8 byte-order mark", QByteArray("\xEF\xBB\xBF") + some.toUtf8()},
      {"UTF-16LE byte-order mark", utf16(some, false)},
      {"UTF-16BE byte-order mark", utf16(some, true)},
      {"duplicate sections and keys",
       g("[tk_main]\r\n黄手=1\r\n黄手=2\r\n[TK_MAIN]\r\n回车=3\r\n[tk_admin]\r\nXX01=a\r\n[tk_admin]\r\nxx01=b\r\nzz02=c\r\n")},
      {"loose lines", g("; note\r\n  [ tk_main ]  \r\n 黄手 = 0.5 \r\nno equals sign\r\n[tk_frist]\n关于=1\n[tk_vip]\r\ndravo=7")},
      {"not GBK", QByteArray("[tk_admin]\r\nyy01=A\xff\x80Z\r\n[tk_main]\r\n\x81\r\n")},
  };
  enum File { Missing, Empty, Default, Utf8, Utf16Le, Utf16Be, Duplicates, Loose, NotGbk };
  const struct {
    const char* name;
    std::vector<Edit> edits;
    std::size_t failsAt;  // the edit refused; edits.size(): none
  } saves[] = {
      {"switches only", dialogSave(QStringLiteral("0.7"), false), 7},
      {"all slots", dialogSave(QStringLiteral(" 0.8"), true), 16},
      {"values already there", dialogSave(QStringLiteral("0.5"), false), 7},
      {"line break in a password", dialogSave(QStringLiteral("0.7"), true, QStringLiteral("pw\r\n[tk_vip]\r\ndravo=")), 7},
      {"line break in the first key", {{QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("1\n2")}}, 0},
      {"keys in other case, twice",
       {{QStringLiteral("TK_ADMIN"), QStringLiteral("XX01"), QStringLiteral("p")},
        {QStringLiteral("tk_admin"), QStringLiteral("xx01"), QStringLiteral("q")},
        {QStringLiteral("tk_admin"), QStringLiteral("xx01"), QStringLiteral("q")},
        {QStringLiteral("新节"), QStringLiteral("新键"), QStringLiteral("值")}},
       4},
  };
  enum Save { Switches, AllSlots, AlreadyThere, BadPassword, BadFirstKey, OtherCase };

  const QStringList bomAllSlots = QStringList{"[tk_main]", "黄手=0.8", "回车=0.1", "闹铃工具=1", "自动工具=0", "[tk_admin]",
                                              "xx01=pw0", "yy02=大号ｘ?1", "yy01=大号ｘ?0", "zz01=10000", "xx02=pw1",
                                              "zz02=", "xx03=pw2", "yy03=大号ｘ?2", "zz03=10002 ", "[tk_frist]",
                                              "倒计时工具=1", "农牧场数据=0", "关于=0"};
  const QStringList bomOtherCase{"[tk_main]", "黄手=0.5", "[tk_admin]", "xx01=q", "yy02=名", "[新节]", "新键=值"};
  const QStringList freshOtherCase{"[TK_ADMIN]", "XX01=q", "[新节]", "新键=值"};
  const QStringList freshAllSlots =
      QStringList{"[tk_main]", "黄手=0.8", "回车=0.1", "闹铃工具=1", "自动工具=0", "[tk_frist]", "倒计时工具=1", "农牧场数据=0",
                  "关于=0",    "[tk_admin]"} +
      kSlotLines;
  QStringList defaultAllSlots = defaultSwitches(QStringLiteral("0.8"));
  for (int i = 0; i < 3; ++i) {
    const QString n = QString::number(i + 1), last = i == 2 ? QStringLiteral(" ") : QString();
    defaultAllSlots.replace(defaultAllSlots.indexOf("xx0" + n + "=0"), QStringLiteral("xx0%1=pw%2").arg(n).arg(i));
    defaultAllSlots.replace(defaultAllSlots.indexOf("yy0" + n + "=自定义" + n), QStringLiteral("yy0%1=大号ｘ?%2").arg(n).arg(i));
    defaultAllSlots.replace(defaultAllSlots.indexOf("zz0" + n + "=0"),
                            i == 1 ? QStringLiteral("zz02=") : QStringLiteral("zz0%1=1000%2").arg(n).arg(i) + last);
  }
  QStringList defaultOtherCase = defaultSwitches(QStringLiteral("0.5"));
  defaultOtherCase.replace(defaultOtherCase.indexOf("倒计时工具=1"), QStringLiteral("倒计时工具=0"));
  defaultOtherCase.replace(defaultOtherCase.indexOf("自动工具=0"), QStringLiteral("自动工具=1"));
  defaultOtherCase.replace(defaultOtherCase.indexOf("xx01=0"), QStringLiteral("xx01=q"));
  defaultOtherCase << "[新节]" << "新键=值";

  // What a successful save leaves, by file and save.
  auto expected = [&](File f, Save s) -> QByteArray {
    const QString p = QString::fromLatin1(s == AlreadyThere ? "0.5" : "0.7");
    const Encoding bom = f == Utf8 ? Encoding::Utf8Bom : f == Utf16Le ? Encoding::Utf16Le : Encoding::Utf16Be;
    switch (f) {
      case Missing:
      case Empty:
        return fileOf(s == AllSlots ? freshAllSlots : s == OtherCase ? freshOtherCase : freshSwitches(p));
      case Default:
        return fileOf(s == AllSlots ? defaultAllSlots : s == OtherCase ? defaultOtherCase : defaultSwitches(p));
      case Utf8:
      case Utf16Le:
      case Utf16Be:
        return fileOf(s == AllSlots ? bomAllSlots : s == OtherCase ? bomOtherCase : bomSwitches(p), bom);
      case Duplicates:
        if (s == AllSlots)
          return fileOf(QStringList{"[tk_main]", "黄手=0.8", "黄手=2", "回车=0.1", "闹铃工具=1", "自动工具=0", "[TK_MAIN]",
                                    "回车=3", "[tk_admin]", "XX01=pw0"} +
                        kSlotLines.mid(1) +
                        QStringList{"[tk_admin]", "xx01=b", "zz02=c", "[tk_frist]", "倒计时工具=1", "农牧场数据=0", "关于=0"});
        if (s == OtherCase)
          return fileOf({"[tk_main]", "黄手=1", "黄手=2", "[TK_MAIN]", "回车=3", "[tk_admin]", "XX01=q", "[tk_admin]",
                         "xx01=b", "zz02=c", "[新节]", "新键=值"});
        return fileOf(duplicateSwitches(p));
      case Loose:
        if (s == AllSlots) return fileOf(looseSwitches(QStringLiteral("0.8")) + QStringList{"[tk_admin]"} + kSlotLines);
        if (s == OtherCase)
          return fileOf({"; note", "[tk_main]", "黄手=0.5", "no equals sign", "[tk_frist]", "关于=1", "[tk_vip]", "dravo=7",
                         "[TK_ADMIN]", "XX01=q", "[新节]", "新键=值"});
        return fileOf(looseSwitches(p));
      case NotGbk:
        // A value GBK cannot read is replaced whole.
        if (s == AllSlots)
          return fileOf(QStringList{"[tk_admin]", "yy01=大号ｘ?0", "xx01=pw0"} + kSlotLines.mid(2) +
                        QStringList{"[tk_main]", "?", "黄手=0.8", "回车=0.1", "闹铃工具=1", "自动工具=0", "[tk_frist]",
                                    "倒计时工具=1", "农牧场数据=0", "关于=0"});
        if (s == OtherCase)
          return QByteArray("[tk_admin]\r\nyy01=A\xff\x80Z\r\n") +
                 fileOf({"XX01=q", "[tk_main]", "?", "[新节]", "新键=值"});
        return notGbkSwitches(p);
    }
    return {};
  };

  TempDriveC drive;
  int n = 0;
  for (int f = Missing; f <= NotGbk; ++f) {
    for (int s = Switches; s <= OtherCase; ++s) {
      const auto& file = files[f];
      const auto& save = saves[s];
      SCOPED_TRACE(std::string(file.name) + " / " + save.name);
      const QString root = drive.root() + QStringLiteral("/%1").arg(n++);
      const QString perKeyFile = root + QStringLiteral("/per-key/saveset.ini");
      const QString savedFile = root + QStringLiteral("/transaction/saveset.ini");
      ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/per-key")));
      ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/transaction")));
      put(perKeyFile, file.bytes);
      put(savedFile, file.bytes);
      const bool succeeds = save.failsAt == save.edits.size();
      const std::optional<QByteArray> want =
          succeeds ? std::optional<QByteArray>(expected(File(f), Save(s))) : file.bytes;

      SettingsStoreTransaction t(savedFile);
      for (std::size_t i = 0; i < save.edits.size(); ++i) {
        const bool ok = t.write(save.edits[i].section, save.edits[i].key, save.edits[i].value);
        EXPECT_EQ(ok, i < save.failsAt) << "edit " << i << ": " << t.error().toStdString();
        if (!ok) break;
      }
      EXPECT_EQ(t.commit(), succeeds) << t.error().toStdString();
      EXPECT_EQ(hex(readBytes(savedFile)), hex(want));
      if (!succeeds) {
        EXPECT_TRUE(t.error().contains(savedFile)) << t.error().toStdString();
      }

      // Key by key the save stops at the same edit, for the same reason; when
      // nothing is refused the file holds the same bytes.
      std::size_t refused = save.edits.size();
      std::string perKeyError;
      for (std::size_t i = 0; i < save.edits.size() && refused == save.edits.size(); ++i)
        if (!profile::put(bytesOf(save.edits[i].section), bytesOf(save.edits[i].key), bytesOf(save.edits[i].value),
                          path_text::toPath(perKeyFile), &perKeyError))
          refused = i;
      EXPECT_EQ(refused, save.failsAt);
      if (succeeds) {
        EXPECT_EQ(hex(readBytes(perKeyFile)), hex(want));
      } else {
        EXPECT_EQ(t.error().replace(savedFile, perKeyFile).toStdString(), perKeyError);
      }
    }
  }
}

// Every recorded profile case whose writes a save can make (a key and a
// value, text that GBK holds) runs both ways from its starting file, and the
// transaction leaves the file the recording ends with.
TEST(SettingsStoreTransactionBytes, RecordedWritesGiveTheRecordedFile) {
  QFile vectors(qEnvironmentVariable("MORVANE_SOURCE_DIR") + QStringLiteral("/tests/data/ini-golden.jsonl"));
  ASSERT_TRUE(vectors.open(QIODevice::ReadOnly)) << vectors.fileName().toStdString();
  TempDriveC drive;
  int used = 0, n = 0;
  for (const QByteArray& line : vectors.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QJsonObject c = QJsonDocument::fromJson(line).object();
    std::vector<Edit> edits;
    bool representable = true;
    for (const QJsonValue& v : c.value("ops").toArray()) {
      const QJsonObject op = v.toObject();
      if (op.value("op").toString() != QLatin1String("put")) continue;
      QString text[3];
      const char* fields[] = {"section_hex", "key_hex", "value_hex"};
      for (int i = 0; i < 3; ++i) {
        const QJsonValue field = op.value(QLatin1String(fields[i]));
        const QByteArray bytes = QByteArray::fromHex(field.toString().toLatin1());
        text[i] = gbk::decode(bytes);
        if (field.isNull() || gbk::encode(text[i]) != bytes) representable = false;
      }
      edits.push_back({text[0], text[1], text[2]});
    }
    if (edits.empty() || !representable) continue;
    const QJsonValue initial = c.value("initial_file_hex");
    const std::optional<QByteArray> bytes =
        initial.isNull() ? std::nullopt : std::optional<QByteArray>(QByteArray::fromHex(initial.toString().toLatin1()));
    SCOPED_TRACE(c.value("name").toString().toStdString());
    const QString root = drive.root() + QStringLiteral("/%1").arg(n++);
    expectSameBytes(root, bytes, edits);
    const QJsonValue recorded = c.value("final_file_hex");
    EXPECT_EQ(hex(readBytes(root + QStringLiteral("/transaction/saveset.ini"))),
              recorded.isNull() ? hex(std::nullopt) : recorded.toString().toStdString());
    ++used;
  }
  // The recording holds dozens of such cases (refused writes are in the table above).
  EXPECT_GE(used, 30);
  std::printf("recorded cases run both ways: %d\n", used);
}

}  // namespace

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
// it read with its own keys in it, never a file made from nothing.
TEST_F(SettingsStoreTransactionTest, TwoSavesInterleavedKeyByKeyLoseNoSetting) {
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

TEST(SettingsStoreTransactionBytes, DialogSavesWriteTheBytesOfOnePutPerKey) {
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
  const struct {
    const char* name;
    std::vector<Edit> edits;
  } saves[] = {
      {"switches only", dialogSave(QStringLiteral("0.7"), false)},
      {"all slots", dialogSave(QStringLiteral(" 0.8"), true)},
      {"values already there", dialogSave(QStringLiteral("0.5"), false)},
      {"line break in a password", dialogSave(QStringLiteral("0.7"), true, QStringLiteral("pw\r\n[tk_vip]\r\ndravo="))},
      {"line break in the first key", {{QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("1\n2")}}},
      {"keys in other case, twice",
       {{QStringLiteral("TK_ADMIN"), QStringLiteral("XX01"), QStringLiteral("p")},
        {QStringLiteral("tk_admin"), QStringLiteral("xx01"), QStringLiteral("q")},
        {QStringLiteral("tk_admin"), QStringLiteral("xx01"), QStringLiteral("q")},
        {QStringLiteral("新节"), QStringLiteral("新键"), QStringLiteral("值")}}},
  };
  TempDriveC drive;
  int n = 0;
  for (const auto& f : files) {
    for (const auto& s : saves) {
      SCOPED_TRACE(std::string(f.name) + " / " + s.name);
      expectSameBytes(drive.root() + QStringLiteral("/%1").arg(n++), f.bytes, s.edits);
    }
  }
}

// Every recorded profile case whose writes a save can make (a key and a
// value, text that GBK holds) runs both ways from its starting file.
TEST(SettingsStoreTransactionBytes, RecordedWritesGiveTheBytesOfOnePutPerKey) {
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
    expectSameBytes(drive.root() + QStringLiteral("/%1").arg(n++), bytes, edits);
    ++used;
  }
  // The recording holds dozens of such cases (refused writes are in the table above).
  EXPECT_GE(used, 30);
  std::printf("recorded cases run both ways: %d\n", used);
}

}  // namespace

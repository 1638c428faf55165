/*
 * Checks the settings store against its GBK-encoded INI file. It covers the default file's exact
 * bytes, that the key table matches them, and that the default file is written owner-only. It also
 * covers how loads and reads handle fixed buffer sizes, blanks, numeric version comparison, flag
 * parsing, a missing file and undecodable bytes. Each test runs on a TempDriveC, and g() turns
 * UTF-8 literals into the GBK bytes the file holds.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QFileInfo>

#include "core/MorvanePaths.h"
#include "core/SettingsKeys.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "formats/ProfileText.h"
#include "platform/text/Gbk.h"
#include "support/TempDriveC.h"

namespace {
QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

void writeSettings(TempDriveC& drive, const QByteArray& bytes) { drive.writeFile(paths::settingsFile(), bytes); }
}  // namespace

TEST(SettingsStore, DefaultFileIsTheExact22Lines) {
  // CRLF line ends throughout, so the 22 CRLF pairs are 22 lines, the last one ending in CRLF too.
  const QByteArray expected = g(
      "[tk_frist]\r\n倒计时工具=0\r\n农牧场数据=0\r\n关于=0\r\n运行版本=6.012\r\n[tk_main]\r\n闹铃工具=1\r\n自动工具=1\r\n"
      "黄手=0.5\r\n回车=0.1\r\n[tk_admin]\r\nxx01=0\r\nxx02=0\r\nxx03=0\r\nyy01=自定义1\r\nyy02=自定义2\r\nyy03=自定义3\r\n"
      "zz01=0\r\nzz02=0\r\nzz03=0\r\n[tk_vip]\r\ndravo=0\r\n");
  EXPECT_EQ(SettingsStore::defaultFileBytes(), expected);
  EXPECT_EQ(SettingsStore::defaultFileBytes().count("\r\n"), 22);
}

// The key table names every key of the default file, section by section in
// its order: a key spelt differently in either is read under one name and
// written under another.
TEST(SettingsStore, KeyTableIsTheDefaultFilesKeys) {
  // get with no section yields the section names, and with a section but no key yields that
  // section's key names. Both come back NUL-separated, so splitting on NUL and dropping empties
  // gives the file's keys in order.
  const ProfileText defaults(SettingsStore::defaultFileBytes().toStdString());
  QStringList fromFile, fromTable;
  const std::string sections = defaults.get(std::nullopt, std::nullopt, std::string_view(), 4096).bytes;
  for (const QByteArray& section : QByteArray::fromStdString(sections).split('\0')) {
    if (section.isEmpty()) continue;
    const std::string names = defaults.get(section.toStdString(), std::nullopt, std::string_view(), 4096).bytes;
    for (const QByteArray& name : QByteArray::fromStdString(names).split('\0'))
      if (!name.isEmpty()) fromFile << gbk::decode(section) + QLatin1Char('/') + gbk::decode(name);
  }
  for (const settings_keys::Key& k : settings_keys::kAll) fromTable << k.sectionText() + QLatin1Char('/') + k.nameText();
  EXPECT_EQ(fromTable, fromFile);
  // 18 keys: the 22 lines less the four section headers.
  EXPECT_EQ(fromTable.size(), 18);
}

TEST(SettingsStore, DefaultFileWrittenWithMode0600) {
  TempDriveC drive;
  // Writing a placeholder puts the settings folder in place before writeDefaultFile runs.
  drive.writeFile(paths::settingsFolder() + QStringLiteral("\\placeholder"), "");
  ASSERT_TRUE(SettingsStore::writeDefaultFile());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  const auto perms = QFileInfo(drive.local(paths::settingsFile())).permissions();
  EXPECT_TRUE(perms & QFileDevice::ReadOwner);
  EXPECT_TRUE(perms & QFileDevice::WriteOwner);
  // No group or other bit may be set, so only the owner can read or write the file.
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

TEST(SettingsStore, ReadsThroughTheBufferLimits) {
  TempDriveC drive;
  writeSettings(drive, g("[tk_frist]\r\n运行版本=6.01200009\r\n倒计时工具= 1 \r\n[tk_admin]\r\nyy01=一二三四五六七八\r\n"
                         "zz01=123456789012345678\r\n[tk_main]\r\n黄手=0.5\r\n"));
  SettingsRecord r;
  // Each key is read through its own buffer, keeping one byte less than its size. The version's
  // '6.01200' still counts as current. A 16-byte name keeps 15 GBK bytes, which is seven two-byte
  // characters, and the 18-digit account keeps 15 digits.
  SettingsStore::load(r);
  EXPECT_EQ(r.version, QStringLiteral("6.01200"));  // 8-byte buffer: 7 bytes
  EXPECT_TRUE(SettingsStore::isCurrentVersion(r.fileVersion));
  EXPECT_EQ(r.countdownTool, QStringLiteral("1"));  // the reader strips blanks around values
  EXPECT_EQ(r.displayName[0], QStringLiteral("一二三四五六七"));  // 16 bytes: 7 characters
  EXPECT_EQ(r.account[0], QStringLiteral("123456789012345"));
  EXPECT_EQ(r.yellowHandPeriod, QStringLiteral("0.5"));
  EXPECT_EQ(r.password[0], QString());  // missing key reads ""
}

TEST(SettingsStore, VersionComparisonIsNumeric) {
  const struct {
    const char* text;
    bool current;
  } cases[] = {{"6.012", true}, {"6.0120", true}, {"6.01200", true}, {"6.011", false}, {"", false}, {"abc", false},
               {"6.012x", false}};
  for (const auto& c : cases) EXPECT_EQ(SettingsStore::isCurrentVersion(QString::fromUtf8(c.text)), c.current) << c.text;
}

TEST(SettingsStore, FlagsAndSwitches) {
  const struct {
    const char* text;
    int startup, tool;
  } cases[] = {{"1", 1, 1}, {"0", 0, 0}, {"2", 2, 2}, {"", 0, 1}, {"x", 0, 1}, {" 1 ", 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsStore::startupFlag(QString::fromUtf8(c.text)), c.startup) << c.text;
    EXPECT_EQ(SettingsStore::toolSwitch(QString::fromUtf8(c.text)), c.tool) << c.text;
  }
}

TEST(SettingsStore, TheLoadSetsAllFiveFlags) {
  TempDriveC drive;
  // Flags of 2 and 3 are kept as written rather than clamped, and xx02 fills the second password
  // slot.
  writeSettings(drive, g("[tk_frist]\r\n倒计时工具=1\r\n农牧场数据=2\r\n关于=0\r\n[tk_main]\r\n闹铃工具=0\r\n自动工具=3\r\n"
                         "[tk_admin]\r\nxx02=secret\r\n[tk_vip]\r\ndravo=7\r\n"));
  SettingsRecord r;
  SettingsStore::load(r);
  EXPECT_EQ(r.countdownToolFlag, 1);
  EXPECT_EQ(r.farmDataFlag, 2);
  EXPECT_EQ(r.aboutFlag, 0);
  EXPECT_EQ(r.alarmToolFlag, 0);
  EXPECT_EQ(r.autoToolsFlag, 3);
  EXPECT_EQ(r.password[1], QStringLiteral("secret"));
  EXPECT_EQ(r.dravo, QStringLiteral("7"));
}

TEST(SettingsStore, WithoutAFileTheDefaultsAreRead) {
  TempDriveC drive;
  // With no settings file, read falls back to the default file's content. Section and key match
  // regardless of case, and an unknown key reads as empty.
  EXPECT_EQ(SettingsStore::read(QStringLiteral("tk_main"), QStringLiteral("黄手"), 8), QStringLiteral("0.5"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("TK_ADMIN"), QStringLiteral("YY02"), 16), QStringLiteral("自定义2"));
  EXPECT_EQ(SettingsStore::read(QStringLiteral("tk_main"), QStringLiteral("nokey"), 8), QString());
}

TEST(SettingsStore, NonGbkBytesDecodeWithReplacement) {
  TempDriveC drive;
  // 0xFF followed by 0x80 is not a GBK character, so decoding keeps the letters around it and puts
  // a replacement character in its place.
  writeSettings(drive, QByteArray("[tk_admin]\r\nyy01=A\xff\x80Z\r\n"));
  SettingsRecord r;
  SettingsStore::load(r);
  EXPECT_TRUE(r.displayName[0].startsWith(QLatin1Char('A')));
  EXPECT_TRUE(r.displayName[0].contains(QChar(QChar::ReplacementCharacter)));
}

TEST(SettingsStore, DefaultsAreCutBetweenWholeCharacters) {
  // "自定义2" is six GBK bytes and a digit: a buffer of 4 holds three bytes,
  // one character and half of the next, and only the whole one may come back.
  const struct {
    int buffer;
    const char* value;
  } cases[] = {{1, ""}, {2, ""}, {3, "自"}, {4, "自"}, {5, "自定"}, {7, "自定义"}, {8, "自定义2"}, {16, "自定义2"}};
  TempDriveC drive;  // no settings file: reads give the defaults
  // defaultValue and read must agree and cut back to the last whole character. Buffer 5 keeps four
  // bytes, two characters; 7 keeps six, three characters; 8 holds all seven bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsStore::defaultValue(QStringLiteral("tk_admin"), QStringLiteral("yy02"), c.buffer),
              QString::fromUtf8(c.value))
        << c.buffer;
    EXPECT_EQ(SettingsStore::read(QStringLiteral("tk_admin"), QStringLiteral("yy02"), c.buffer), QString::fromUtf8(c.value))
        << c.buffer;
  }
}

TEST(SettingsStore, DefaultsReadAsTheWrittenDefaultFileDoes) {
  TempDriveC drive;
  drive.writeFile(paths::settingsFolder() + QStringLiteral("\\placeholder"), "");
  ASSERT_TRUE(SettingsStore::writeDefaultFile());
  const struct {
    const char* section;
    const char* key;
  } keys[] = {{"tk_frist", "运行版本"}, {"TK_FRIST", "关于"},  {"tk_main", "黄手"},  {"tk_admin", "YY01"},
              {"tk_admin", "yy03"},     {"tk_vip", "dravo"},   {"tk_vip", "nokey"}, {"nosection", "dravo"},
              {"tk_main", ""},          {"", "dravo"}};
  // Compares in-memory defaults with reads of the written default file for mixed-case names,
  // missing keys and sections, and empty names, with buffers from 0 up. This lets defaultValue
  // stand for the file when none exists.
  for (const auto& k : keys) {
    for (int buffer : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16}) {
      const QString section = QString::fromUtf8(k.section), key = QString::fromUtf8(k.key);
      EXPECT_EQ(SettingsStore::defaultValue(section, key, buffer), SettingsStore::read(section, key, buffer))
          << k.section << " " << k.key << " " << buffer;
    }
  }
}

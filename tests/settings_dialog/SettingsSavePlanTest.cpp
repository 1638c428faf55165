#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "core/MorvanePaths.h"
#include "core/SettingsStore.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/SettingsSavePlan.h"
#include "settings_dialog/SettingsSaveTransaction.h"
#include "support/TempDriveC.h"

namespace {

using Write = SettingsSavePlan::Write;

QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

Write w(const char* section, const char* key, const char* value) {
  return {QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value)};
}

SettingsSavePlan::Values someValues() {
  SettingsSavePlan::Values v;
  v.yellowHandPeriod = QStringLiteral(" 0.8");
  v.enterPeriod = QStringLiteral("1..2");
  v.countdownTool = true;
  v.farmData = false;
  v.about = true;
  v.alarmTool = false;
  v.autoTools = true;
  v.slotTicked = {true, false, true};
  v.password = {QStringLiteral("pw1"), QStringLiteral("pw2"), QStringLiteral("pw3")};
  v.displayName = {QStringLiteral("大号"), QStringLiteral("二号"), QStringLiteral("三号")};
  v.account = {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003")};
  return v;
}

}  // namespace

TEST(SettingsSavePlan, SwitchesThenTickedSlotsInOrderValuesAsTyped) {
  const SettingsSavePlan plan(someValues());
  const std::vector<Write> expected = {
      w("tk_main", "黄手", " 0.8"),     w("tk_main", "回车", "1..2"),     w("tk_frist", "倒计时工具", "1"),
      w("tk_frist", "农牧场数据", "0"), w("tk_frist", "关于", "1"),       w("tk_main", "闹铃工具", "0"),
      w("tk_main", "自动工具", "1"),    w("tk_admin", "xx01", "pw1"),     w("tk_admin", "yy01", "大号"),
      w("tk_admin", "zz01", "10001"),   w("tk_admin", "xx03", "pw3"),     w("tk_admin", "yy03", "三号"),
      w("tk_admin", "zz03", "10003"),
  };
  EXPECT_EQ(plan.allWrites(), expected);
  EXPECT_EQ(plan.switchWrites().size(), 7u);
}

TEST(SettingsSavePlan, SlotRule) {
  struct Case {
    const char* what;
    bool ticked;
    const char* password;
    const char* account;
    bool cleared;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"ticked with password", true, "pw", "123", false,
       {w("tk_admin", "xx02", "pw"), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "123")}},
      {"ticked, empty password", true, "", "123", true, {}},
      {"ticked, password, empty account", true, "pw", "", false,
       {w("tk_admin", "xx02", "pw"), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "")}},
      {"blank password is not empty", true, " ", "123", false,
       {w("tk_admin", "xx02", " "), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "123")}},
      {"not ticked", false, "pw", "123", false, {}},
      {"not ticked, empty password", false, "", "123", true, {}},
  };
  for (const Case& c : cases) {
    SettingsSavePlan::Values v;
    v.slotTicked = {false, c.ticked, false};
    v.password = {QStringLiteral("a"), QString::fromUtf8(c.password), QString()};
    v.displayName[1] = QStringLiteral("名字");
    v.account[1] = QString::fromUtf8(c.account);
    const SettingsSavePlan plan(v);
    EXPECT_EQ(plan.slotWrites(), c.writes) << c.what;
    EXPECT_EQ(plan.slotCleared()[1], c.cleared) << c.what;
    EXPECT_FALSE(plan.slotCleared()[0]) << c.what;
    EXPECT_TRUE(plan.slotCleared()[2]) << c.what;
  }
}

class SettingsSaveTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override { QDir().mkpath(drive.local(paths::settingsFolder())); }
  QString file() const { return drive.local(paths::settingsFile()); }
  // Files in the settings folder other than saveset.ini (working copies left behind).
  QStringList strayFiles() const {
    QStringList names = QDir(drive.local(paths::settingsFolder())).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("saveset.ini"));
    return names;
  }
  TempDriveC drive;
};

TEST_F(SettingsSaveTransactionTest, NothingReachesTheFileBeforeCommit) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  {
    SettingsSaveTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QStringLiteral("12345")));
    EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  }
  // Abandoned: the file is as it was and the working copy is gone.
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

TEST_F(SettingsSaveTransactionTest, CommitReplacesValuesInPlaceAndAddsMissingKeysInWriteOrder) {
  drive.writeFile(paths::settingsFile(), g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n"));
  ::chmod(file().toLocal8Bit().constData(), 0640);
  {
    SettingsSaveTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_frist"), QStringLiteral("关于"), QStringLiteral("1")));
    ASSERT_TRUE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QString()));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()),
            g("[tk_frist]\r\n运行版本=6.012\r\n关于=1\r\n[tk_main]\r\n黄手=0.7\r\n回车=0.2\r\n[tk_admin]\r\nzz01=\r\n"));
  // A saved file holds passwords: it ends up readable by its owner only.
  struct stat st {};
  ASSERT_EQ(::stat(file().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(SettingsSaveTransactionTest, CopiesLeftByAKilledSaveAreClearedByTheNextSave) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  drive.writeFile(paths::settingsFolder() + QStringLiteral("\\.saveset.ini.save-AbC123"), "half");
  ASSERT_FALSE(strayFiles().isEmpty());
  {
    SettingsSaveTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
  }
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(SettingsSaveTransactionTest, MissingFileIsCreatedPrivate) {
  {
    SettingsSaveTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("1")));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()), g("[tk_main]\r\n黄手=1\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(file().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SettingsSaveTransactionTest, ReadOnlyFileFailsAtTheFirstWriteNamingTheFile) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  ::chmod(file().toLocal8Bit().constData(), 0444);
  {
    SettingsSaveTransaction t(file());
    EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
    // Once failed, nothing further is written nor committed.
    EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("回车"), QStringLiteral("0.2")));
    EXPECT_FALSE(t.commit());
  }
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(SettingsSaveTransactionTest, FileTurnedReadOnlyBeforeCommitStaysUnchanged) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  SettingsSaveTransaction t(file());
  ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  ::chmod(file().toLocal8Bit().constData(), 0444);
  EXPECT_FALSE(t.commit());
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
}

TEST_F(SettingsSaveTransactionTest, MissingFolderFailsNamingTheFile) {
  QDir(drive.local(paths::settingsFolder())).removeRecursively();
  SettingsSaveTransaction t(file());
  EXPECT_FALSE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_FALSE(QFileInfo::exists(file()));
}

namespace {

// Two running copies of the program may save at once: neither takes the
// other's working copy away, so neither commits a file made from nothing.
TEST_F(SettingsSaveTransactionTest, TwoSavesInterleavedKeyByKeyLoseNoSetting) {
  const QByteArray original = g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n");
  drive.writeFile(paths::settingsFile(), original);
  {
    SettingsSaveTransaction first(file());
    SettingsSaveTransaction second(file());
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

TEST_F(SettingsSaveTransactionTest, AWriteWhoseCopyVanishedFailsAndNothingIsCommitted) {
  const QByteArray original = g("[tk_frist]\r\n运行版本=6.012\r\n[tk_main]\r\n黄手=0.5\r\n");
  drive.writeFile(paths::settingsFile(), original);
  SettingsSaveTransaction t(file());
  ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
  for (const QString& name : strayFiles()) ASSERT_TRUE(QFile::remove(drive.local(paths::settingsFolder()) + QLatin1Char('/') + name));
  EXPECT_FALSE(t.write(QStringLiteral("tk_admin"), QStringLiteral("zz01"), QStringLiteral("111")));
  EXPECT_TRUE(t.error().contains(file())) << t.error().toStdString();
  EXPECT_FALSE(t.commit());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), original);
}

TEST_F(SettingsSaveTransactionTest, OnlyTheCopiesOfWritersThatAreGoneAreCleared) {
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  const QString dead = QStringLiteral(".saveset.ini.save-999999999-AbC123");
  const QString alive = QStringLiteral(".saveset.ini.save-%1-ZzZ999").arg(QCoreApplication::applicationPid());
  for (const QString& name : {dead, alive}) drive.writeFile(paths::settingsFolder() + QLatin1Char('\\') + name, "half");
  {
    SettingsSaveTransaction t(file());
    ASSERT_TRUE(t.write(QStringLiteral("tk_main"), QStringLiteral("黄手"), QStringLiteral("0.7")));
    ASSERT_TRUE(t.commit()) << t.error().toStdString();
  }
  EXPECT_EQ(strayFiles(), QStringList{alive});
}

}  // namespace

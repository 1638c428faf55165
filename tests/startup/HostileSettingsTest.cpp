// Start-up on a settings file that is not what the program wrote: the program
// starts, runs on what it can read (or the defaults), and the user's file is
// either left byte for byte as it was or, when its version is not 6.012,
// kept whole as saveset.ini.bak.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <sys/stat.h>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "mainwindow/Form1.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/HardeningSupport.h"
#include "support/TempDriveC.h"

namespace {

QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

// The default file with slot 1 named "大号".
QByteArray customSettings() {
  QByteArray b = SettingsStore::defaultFileBytes();
  b.replace(g("yy01=自定义1"), g("yy01=大号"));
  return b;
}

QByteArray utf16(const QByteArray& gbkBytes, bool little) {
  const QString text = gbk::decode(gbkBytes);
  QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
  for (QChar c : text) {
    const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
    out.append(little ? lo : hi);
    out.append(little ? hi : lo);
  }
  return out;
}

QByteArray randomBytes(int size, quint32 seed) {
  QRandomGenerator rng(seed);
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>(rng.bounded(256));
  return b;
}

class HostileSettings : public ::testing::Test {
 protected:
  void TearDown() override {
    ::chmod(drive.local(paths::settingsFile()).toLocal8Bit().constData(), 0600);
    gui_test::closeAllWindows();
  }
  QString settingsLocal() const { return drive.local(paths::settingsFile()); }
  QString backupLocal() const { return settingsLocal() + QStringLiteral(".bak"); }
  QByteArray backup() const { return drive.readFile(paths::settingsFile() + QStringLiteral(".bak")); }
  static void expectRunning() { hardening::expectRunning(); }
  static QString slotCaption(int slot) { return hardening::slotCaption(slot); }
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

TEST_F(HostileSettings, FolderInPlaceOfTheFileGivesOneMessageAndTheDefaults) {
  QDir().mkpath(settingsLocal());
  drive.writeFile(paths::settingsFile() + QStringLiteral("\\keep.txt"), "user data");
  gui_test::session().start();
  expectRunning();
  const QStringList texts = hardening::settledMessages(messages);
  ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts[0].contains(settingsLocal())) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains(hardening::osError(EISDIR))) << texts[0].toStdString();
  EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1"));
  // Nothing of the folder was touched, and no reset was tried on it.
  EXPECT_TRUE(QFileInfo(settingsLocal()).isDir());
  EXPECT_EQ(drive.readFile(paths::settingsFile() + QStringLiteral("\\keep.txt")), QByteArray("user data"));
  EXPECT_FALSE(QFileInfo::exists(backupLocal()));
}

TEST_F(HostileSettings, FileWithoutAnyPermission) {
  const QByteArray mine = customSettings();
  drive.writeFile(paths::settingsFile(), mine);
  ASSERT_EQ(::chmod(settingsLocal().toLocal8Bit().constData(), 0), 0);
  gui_test::session().start();
  expectRunning();
  struct stat st {};
  ASSERT_EQ(::stat(settingsLocal().toLocal8Bit().constData(), &st), 0);
  if (hardening::runningAsRoot()) {
    // Root reads through mode 000: the file is used as it is and left alone, mode and all.
    EXPECT_EQ(slotCaption(1), QStringLiteral("大号"));
    EXPECT_EQ(st.st_mode & 07777, 0u);
    ::chmod(settingsLocal().toLocal8Bit().constData(), 0600);
    EXPECT_EQ(drive.readFile(paths::settingsFile()), mine);
    EXPECT_FALSE(QFileInfo::exists(backupLocal()));
  } else {
    // Unreadable, so no version: the file is reset, the old one kept whole as the backup.
    EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1"));
    EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
    EXPECT_EQ(backup(), mine);
  }
  EXPECT_TRUE(hardening::messagesAfterTheStart(messages).isEmpty());
}

TEST_F(HostileSettings, FiftyMegabyteFileIsReadWhereverTheKeysAreAndNotRewritten) {
  // 50 MB of other sections and long junk lines, then the real sections.
  QByteArray big;
  big.reserve(51 << 20);
  big += "[padding]\r\n";
  const QByteArray junk(200, 'j');
  for (int i = 0; big.size() < (50 << 20); ++i) big += "key" + QByteArray::number(i) + "=" + junk + "\r\n";
  big += customSettings();
  drive.writeFile(paths::settingsFile(), big);
  gui_test::session().start();
  expectRunning();
  EXPECT_EQ(slotCaption(1), QStringLiteral("大号"));
  // The dialog reads every key from the end of the file too.
  INIsz* dialog = gui_test::session().showSettings();
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->control(QStringLiteral("Text9")))->text(), QStringLiteral("大号"));
  EXPECT_EQ(QFileInfo(settingsLocal()).size(), big.size());
  EXPECT_TRUE(drive.readFile(paths::settingsFile()) == big);
  EXPECT_FALSE(QFileInfo::exists(backupLocal()));
  EXPECT_TRUE(hardening::messagesAfterTheStart(messages).isEmpty());
}

TEST_F(HostileSettings, BinaryGarbageIsResetWithTheGarbageKeptAsBackup) {
  const QByteArray garbage = randomBytes(256 * 1024, 20240601);
  drive.writeFile(paths::settingsFile(), garbage);
  gui_test::session().start();
  expectRunning();
  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(backup() == garbage);
  EXPECT_EQ(slotCaption(2), QStringLiteral("自定义2"));
  // A version reset is silent.
  EXPECT_TRUE(hardening::messagesAfterTheStart(messages).isEmpty());
}

TEST_F(HostileSettings, GarbageAroundValidSectionsIsReadAndLeftAlone) {
  // NUL bytes, lone CRs, cut GBK lead bytes and high bytes around the real
  // lines; no "[" in the garbage, so it cannot open a section by chance.
  QByteArray withSections = randomBytes(64 * 1024, 7).replace('[', 'x');
  withSections += "\r\n" + customSettings();
  withSections += randomBytes(64 * 1024, 8).replace('[', 'x');
  drive.writeFile(paths::settingsFile(), withSections);
  gui_test::session().start();
  expectRunning();
  EXPECT_EQ(slotCaption(1), QStringLiteral("大号"));
  EXPECT_TRUE(drive.readFile(paths::settingsFile()) == withSections);
  EXPECT_FALSE(QFileInfo::exists(backupLocal()));
}

TEST_F(HostileSettings, FilesWithAByteOrderMarkAreReadAndLeftAlone) {
  const QByteArray gbkText = customSettings();
  const struct {
    const char* name;
    QByteArray bytes;
    bool readable;  // false: no version can be read, so the file is reset
  } cases[] = {
      {"UTF-16 LE with BOM", utf16(gbkText, true), true},
      {"UTF-16 BE with BOM", utf16(gbkText, false), true},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + gbk::decode(gbkText).toUtf8(), true},
      {"UTF-16 LE without BOM", utf16(gbkText, true).mid(2), false},
  };
  for (const auto& c : cases) {
    QFile::remove(backupLocal());
    drive.writeFile(paths::settingsFile(), c.bytes);
    gui_test::session().start();
    expectRunning();
    if (c.readable) {
      EXPECT_EQ(slotCaption(1), QStringLiteral("大号")) << c.name;
      EXPECT_EQ(drive.readFile(paths::settingsFile()), c.bytes) << c.name;
      EXPECT_FALSE(QFileInfo::exists(backupLocal())) << c.name;
    } else {
      EXPECT_EQ(slotCaption(1), QStringLiteral("自定义1")) << c.name;
      EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes()) << c.name;
      EXPECT_EQ(backup(), c.bytes) << c.name;
    }
    gui_test::closeAllWindows();
  }
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(HostileSettings, MegabyteLinesAreCutToTheReadBuffers) {
  const QByteArray mb(1 << 20, 'A');
  QByteArray file = mb + "\r\n";                              // a bare name of 1 MB before any section
  file += "[" + mb + "]\r\n" + mb + "=" + mb + "\r\n";          // a 1 MB section with a 1 MB key
  QByteArray settings = customSettings();
  settings.replace(g("yy01=大号"), g("yy01=") + g("名").repeated(1 << 19));             // 1 MB display name
  settings.replace(g("运行版本=6.012"), g("运行版本=6.012") + QByteArray(1 << 20, '0'));  // judged by 7 bytes
  file += settings;
  drive.writeFile(paths::settingsFile(), file);
  gui_test::session().start();
  expectRunning();
  // A 16-byte buffer holds 15 bytes: seven two-byte characters.
  EXPECT_EQ(slotCaption(1), QStringLiteral("名名名名名名名"));
  EXPECT_EQ(slotCaption(2), QStringLiteral("自定义2"));
  EXPECT_TRUE(drive.readFile(paths::settingsFile()) == file);
  EXPECT_FALSE(QFileInfo::exists(backupLocal()));
}

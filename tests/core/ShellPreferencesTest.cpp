// The preferences file takes only what the program means by it, and a file
// that is not one, or cannot be written, never holds the program up or is lost.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "core/ShellPreferences.h"
#include "platform/RunState.h"
#include "platform/desktop/MessageBox.h"
#include "support/QtPrinting.h"

namespace {

class ShellPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ShellPreferences::filePath()).path()));
    m_previous = msgbox::setSink([this](const QString& text) { m_told << text; });
    ShellPreferences::forgetRunChoices();
  }
  void TearDown() override { msgbox::setSink(m_previous); }

  void writeFile(const QByteArray& text) {
    QFile f(ShellPreferences::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

  QTemporaryDir m_home;
  QStringList m_told;
  msgbox::Sink m_previous;
};

TEST_F(ShellPreferencesTest, OnlyWhatTheProgramWritesMeansMuted) {
  const struct {
    const char* value;
    bool muted;
  } cases[] = {{"true", true},  {"false", false}, {"no", false},  {"off", false}, {"2", false}, {"1", false},
               {"yes", false},  {"TRUE", false},  {"", false},    {"true true", false},
               {"\"true\"", true}};  // INI quoting: the same value
  for (const auto& c : cases) {
    writeFile(QByteArray("[sound]\nmuted=") + c.value + "\n");
    EXPECT_EQ(ShellPreferences::muted(), c.muted) << "muted=" << c.value;
  }
  // What the program writes, it reads back.
  for (bool muted : {true, false}) {
    ShellPreferences::setMuted(muted);
    EXPECT_EQ(ShellPreferences::muted(), muted);
  }
  EXPECT_EQ(m_told, QStringList());
}

TEST_F(ShellPreferencesTest, WhatCannotBeReadOrSavedIsPassedOverAndToldOnce) {
  // A folder that cannot be made (its parent is a file): the change is lost, and said so.
  const QString blocked = m_home.filePath(QStringLiteral("a-file"));
  QFile(blocked).open(QIODevice::WriteOnly);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked + QStringLiteral("/config")));
  ShellPreferences::setMuted(true);
  EXPECT_FALSE(ShellPreferences::muted());
  ASSERT_EQ(m_told.size(), 1);
  EXPECT_TRUE(m_told[0].contains(ShellPreferences::filePath())) << m_told[0].toStdString();

  // The pipe below is a new problem of a new run: told again, once.
  RunState::current().resetToFreshRun();
  m_told.clear();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
  const QString path = ShellPreferences::filePath();
  // A pipe: reading it would wait for a writer for ever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  EXPECT_FALSE(ShellPreferences::muted());
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("user.qzone.qq.com")), 1.0);
  ShellPreferences::setMuted(true);
  ShellPreferences::setZoom(QStringLiteral("user.qzone.qq.com"), 1.5);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
  EXPECT_EQ(m_told.size(), 1) << "told once, not per change";
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("USER.qzone.qq.com")), 1.5) << "the run keeps what it chose";
  ShellPreferences::forgetRunChoices();
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("user.qzone.qq.com")), 1.0) << "a new run reads no pipe";

  // A link to a device is left as it is.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
  ShellPreferences::setMuted(true);
  EXPECT_EQ(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/null"));
  EXPECT_FALSE(ShellPreferences::muted());
}

TEST_F(ShellPreferencesTest, ALinkToARegularFileKeepsWorking) {
  const QString path = ShellPreferences::filePath();
  const QString target = m_home.filePath(QStringLiteral("dotfiles-preferences.ini"));
  QFile(target).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(target, path));
  ShellPreferences::setMuted(true);
  ShellPreferences::setZoom(QStringLiteral("user.qzone.qq.com"), 1.5);
  EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced by a file";
  EXPECT_TRUE(ShellPreferences::muted());
  ShellPreferences::forgetRunChoices();  // read back as the next run would
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("user.qzone.qq.com")), 1.5);
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("muted=true"));
  EXPECT_EQ(m_told, QStringList());
}

TEST_F(ShellPreferencesTest, AHandEditedZoomOutsideTheReadableRangeMeansNone) {
  const struct {
    const char* value;
    double zoom;
  } cases[] = {{"1.5", 1.5}, {"0.25", 0.25}, {"5", 5.0},   {"0.24", 1.0}, {"5.01", 1.0},
               {"0", 1.0},   {"-2", 1.0},    {"abc", 1.0}, {"", 1.0},     {"1e9", 1.0}};
  for (const auto& c : cases) {
    writeFile(QByteArray("[zoom]\nuser.qzone.qq.com=") + c.value + "\n");
    EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("user.qzone.qq.com")), c.zoom) << "zoom=" << c.value;
  }
  EXPECT_EQ(m_told, QStringList());
}

TEST_F(ShellPreferencesTest, ABlankPageHasNoZoomToChooseOrKeep) {
  ShellPreferences::setZoom(QString(), 2.0);
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QString()), 1.0);
  EXPECT_FALSE(QFileInfo::exists(ShellPreferences::filePath())) << "nothing to write for a page without a host";
  // A host's choice is its own: another host, and the blank page, keep 1.0.
  ShellPreferences::setZoom(QStringLiteral("user.qzone.qq.com"), 2.0);
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("nc.qzone.qq.com")), 1.0);
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QString()), 1.0);
  // Back to 1.0 forgets it in the file too.
  ShellPreferences::setZoom(QStringLiteral("user.qzone.qq.com"), 1.0);
  ShellPreferences::forgetRunChoices();
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("user.qzone.qq.com")), 1.0);
}

}  // namespace

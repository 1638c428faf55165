/*
 * Tests startQqClient, which maps a stored Windows path of the client into the Wine prefix and, if
 * a file is there, runs "wine start /min <path>" with WINEPREFIX set. Otherwise it reports
 * started=false and a message. SetUp points WINEPREFIX at a temporary prefix and puts a shell
 * script named wine first on PATH. Each run of that script leaves an env-<pid> file and a
 * call-<pid> file, which waitForCalls and environmentOf read back. All environment changes must
 * happen before startQqClient is called, and TearDown puts WINEPREFIX and PATH back for later
 * tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "navigation/QqLauncher.h"
#include "platform/process/ChildEnvironment.h"

using qq_launcher::QqCommand;
using qq_launcher::startQqClient;

namespace {

// What one run of the script recorded: the first line gives WINEPREFIX and the remaining lines are
// its arguments.
struct Call {
  QString winePrefix;
  QStringList arguments;
};

// Wine's own start, told to show the client minimized: the Windows path is
// one argument, spaces and all.
QStringList minimized(const QString& windowsPath) {
  // The three arguments are expected as separate elements, so a path with spaces stays whole.
  return {QStringLiteral("start"), QStringLiteral("/min"), windowsPath};
}

// A temp Wine prefix and a fake `wine` first on PATH. Each run of the fake
// leaves one file with its WINEPREFIX and its arguments, one per line.
class QqLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The four folders serve as the Wine prefix, the bin folder holding the script, the call
    // records, and a folder outside the prefix used as a mapped drive's target.
    ASSERT_TRUE(m_prefix.isValid() && m_bin.isValid() && m_calls.isValid() && m_other.isValid());
    // qputenv changes the whole test process, so the old values are kept here for TearDown to
    // restore.
    m_savedPrefix = qgetenv("WINEPREFIX");
    m_savedPath = qgetenv("PATH");
    qputenv("WINEPREFIX", m_prefix.path().toLocal8Bit());
    // Prepending puts the script ahead of any real wine; for example PATH "/usr/bin" becomes
    // "<bin>:/usr/bin".
    qputenv("PATH", (m_bin.path() + QLatin1Char(':')).toLocal8Bit() + m_savedPath);

    // $$ is the script's own pid, so every run writes its own pair of files. The call record is
    // written under a dot name and then renamed, so a call-* file only appears once it is complete
    // and waitForCalls never reads half of one. %1 is single-quoted, so the shell takes the
    // records folder literally.
    const QString script = QStringLiteral(
                               "#!/bin/sh\n"
                               "env > '%1/env-'$$\n"
                               "tmp='%1/.call-'$$\n"
                               "{ printf 'WINEPREFIX=%s\\n' \"$WINEPREFIX\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                               "done; } > \"$tmp\"\n"
                               "mv \"$tmp\" '%1/call-'$$\n")
                               .arg(m_calls.path());
    QFile wine(m_bin.path() + QStringLiteral("/wine"));
    ASSERT_TRUE(wine.open(QIODevice::WriteOnly));
    wine.write(script.toUtf8());
    wine.close();
    // Without the owner's execute bit the shell would skip the script when searching PATH.
    wine.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void TearDown() override {
    qputenv("WINEPREFIX", m_savedPrefix);
    qputenv("PATH", m_savedPath);
  }

  QString prefix() const { return m_prefix.path(); }

  // The environment the fake wine of a run saw (its call file names the run).
  QMap<QString, QString> environmentOf(const QString& callFile) const {
    QMap<QString, QString> env;
    // The pid suffix links the two files: "call-123" loses the five characters of "call-" and
    // becomes "env-123".
    QFile f(m_calls.path() + QStringLiteral("/env-") + callFile.mid(QStringLiteral("call-").size()));
    // A missing env file yields an empty map, which the caller asserts against.
    if (!f.open(QIODevice::ReadOnly)) return env;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      // at > 0 skips lines with no '=' or a leading one, and the value keeps everything after the
      // first '=', further '=' signs included.
      const qsizetype at = line.indexOf(QLatin1Char('='));
      if (at > 0) env.insert(line.left(at), line.mid(at + 1));
    }
    return env;
  }

  // Creates an empty file at `relative` below `root`.
  static void touch(const QString& root, const QString& relative) {
    const QString path = root + QLatin1Char('/') + relative;
    // Parent folders are created first, so deep paths with spaces work.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    // Opening for writing creates the empty file, and the QFile destructor closes it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  // Makes drive `letter` of the prefix point at `target`, as winecfg does.
  void mapDrive(char letter, const QString& target) {
    ASSERT_TRUE(QDir().mkpath(prefix() + QStringLiteral("/dosdevices")));
    // A symlink named like "d:" under dosdevices is how a prefix maps a drive letter to a host
    // folder.
    ASSERT_TRUE(QFile::link(target, prefix() + QStringLiteral("/dosdevices/") + QLatin1Char(letter) + QLatin1Char(':')));
  }

  QStringList callFiles() const {
    // Names sort by pid, which is not the order of the runs, so tests compare sorted lists or
    // lists whose elements are all the same.
    return QDir(m_calls.path()).entryList({QStringLiteral("call-*")}, QDir::Files, QDir::Name);
  }

  // Waits (generously: machines are shared) until the fake wine has run
  // `count` times, then reads what each run recorded.
  QList<Call> waitForCalls(int count) const {
    QElapsedTimer timer;
    timer.start();
    while (callFiles().size() < count && timer.elapsed() < 60000) QThread::msleep(20);
    QList<Call> calls;
    for (const QString& name : callFiles()) {
      QFile f(m_calls.path() + QLatin1Char('/') + name);
      if (!f.open(QIODevice::ReadOnly)) continue;
      QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
      // The script ends every line with a newline, so the split leaves one empty last element that
      // is not an argument.
      if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
      Call call;
      // Strips the "WINEPREFIX=" label, which leaves the prefix exactly as the run saw it, empty
      // if it was unset.
      if (!lines.isEmpty()) call.winePrefix = lines.takeFirst().mid(QStringLiteral("WINEPREFIX=").size());
      call.arguments = lines;
      calls << call;
    }
    return calls;
  }

  // Starts one client that exists and checks it is the only run of wine, so
  // that a command expected not to run wine did not.
  void expectOnlyASentinelRun() {
    touch(prefix(), QStringLiteral("drive_c/Sentinel/QQ.exe"));
    const QString sentinel = QStringLiteral("C:\\Sentinel\\QQ.exe");
    // Any wine run started by the earlier commands would also have left a call file, making the
    // count more than one.
    ASSERT_TRUE(startQqClient(sentinel, QqCommand::qq_Click).started);
    const QList<Call> calls = waitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments, minimized(sentinel));
  }

  QTemporaryDir m_prefix, m_bin, m_calls, m_other;
  QByteArray m_savedPrefix, m_savedPath;
};

// A path with no drive letter counts as no install at all, and each command has its own wording
// for that.
TEST_F(QqLauncherTest, NotInstalledGivesTheCommandsWarning) {
  const struct {
    QqCommand command;
    QString warning;
  } cases[] = {
      {QqCommand::qq_Click, QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本过低！")},
      {QqCommand::ayxqq_Click, QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本不对应！")},
  };
  for (const auto& c : cases) {
    const auto outcome = startQqClient(QStringLiteral("\\Bin\\QQ.exe"), c.command);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.message, c.warning);
    EXPECT_EQ(qq_launcher::notInstalledWarning(c.command), c.warning);
  }
  // Checks that the failed starts never ran wine.
  expectOnlyASentinelRun();
}

TEST_F(QqLauncherTest, RunsTheClientOnDriveCThroughWine) {
  touch(prefix(), QStringLiteral("drive_c/Program Files/Tencent/QQ/Bin/QQ.exe"));
  const QString path = QStringLiteral("C:\\Program Files\\Tencent\\QQ\\Bin\\QQ.exe");
  // Both commands launch the same way and report success with an empty message.
  for (QqCommand command : {QqCommand::qq_Click, QqCommand::ayxqq_Click}) {
    const auto outcome = startQqClient(path, command);
    EXPECT_TRUE(outcome.started) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.isEmpty());
  }
  const QList<Call> calls = waitForCalls(2);
  ASSERT_EQ(calls.size(), 2);
  for (const Call& call : calls) {
    EXPECT_EQ(call.arguments, minimized(path));
    EXPECT_EQ(call.winePrefix, prefix());
  }
}

// Without WINEPREFIX the prefix is ~/.wine, and wine must still be told it.
TEST_F(QqLauncherTest, ExportsTheDefaultPrefixToWine) {
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME");
  // With HOME moved to a temporary folder, ~/.wine resolves inside it.
  qputenv("HOME", home.path().toLocal8Bit());
  qunsetenv("WINEPREFIX");
  touch(home.path(), QStringLiteral(".wine/drive_c/QQ/Bin/QQ.exe"));
  const auto outcome = startQqClient(QStringLiteral("C:\\QQ\\Bin\\QQ.exe"), QqCommand::qq_Click);
  // HOME is restored right after the call, before any ASSERT can return early and leave it changed
  // for later tests.
  qputenv("HOME", savedHome);
  ASSERT_TRUE(outcome.started) << outcome.message.toStdString();
  const QList<Call> calls = waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].winePrefix, home.path() + QStringLiteral("/.wine"));
}

TEST_F(QqLauncherTest, FindsTheClientOnAMappedDriveAndIgnoresLetterCase) {
  touch(m_other.path(), QStringLiteral("QQ/Bin/QQ.exe"));
  // The client sits only on drive D:, which maps outside the prefix; C: also gets a copy, to test
  // its lookup with the case changed.
  mapDrive('d', m_other.path());
  touch(prefix(), QStringLiteral("drive_c/Program Files/Tencent/QQ/Bin/QQ.exe"));
  // Drive letters and path parts match regardless of case, and an empty path part is tolerated.
  const QStringList paths = {
      QStringLiteral("D:\\QQ\\Bin\\QQ.exe"),
      // An install folder stored with a trailing backslash.
      QStringLiteral("D:\\QQ\\\\Bin\\QQ.exe"),
      QStringLiteral("d:\\qq\\bin\\qq.EXE"),
      QStringLiteral("c:\\PROGRAM FILES\\tencent\\qq\\Bin\\QQ.exe"),
  };
  for (const QString& path : paths) {
    const auto outcome = startQqClient(path, QqCommand::qq_Click);
    EXPECT_TRUE(outcome.started) << path.toStdString() << ": " << outcome.message.toStdString();
  }
  // The runs finish in pid order, so both lists are sorted before comparing; this also shows each
  // path is passed to wine exactly as given, not rewritten.
  QList<Call> calls = waitForCalls(paths.size());
  ASSERT_EQ(calls.size(), paths.size());
  QStringList seen;
  for (const Call& call : calls) {
    ASSERT_EQ(call.arguments.size(), 3);
    EXPECT_EQ(call.arguments.mid(0, 2), (QStringList{QStringLiteral("start"), QStringLiteral("/min")}));
    seen << call.arguments[2];
  }
  seen.sort();
  QStringList expected = paths;
  expected.sort();
  EXPECT_EQ(seen, expected);
}

// Every failure must quote the path it looked for and must differ from the not-installed warning,
// so a user can tell a bad path apart from a missing install.
TEST_F(QqLauncherTest, MissingClientIsNamedAndWineNotRun) {
  mapDrive('d', m_other.path());
  ASSERT_TRUE(QDir().mkpath(prefix() + QStringLiteral("/drive_c/QQ/Bin/QQ.exe")));  // a folder, not a program
  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"recorded folder without the program", QStringLiteral("D:\\QQ\\Bin\\QQ.exe")},
      {"drive C: without the program", QStringLiteral("C:\\Tencent\\QQ\\Bin\\QQ.exe")},
      {"a folder named QQ.exe", QStringLiteral("C:\\QQ\\Bin\\QQ.exe")},
      {"drive the prefix does not map", QStringLiteral("Q:\\QQ\\Bin\\QQ.exe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (QqCommand command : {QqCommand::qq_Click, QqCommand::ayxqq_Click}) {
      const auto outcome = startQqClient(c.path, command);
      EXPECT_FALSE(outcome.started);
      EXPECT_TRUE(outcome.message.contains(c.path)) << outcome.message.toStdString();
      EXPECT_NE(outcome.message, qq_launcher::notInstalledWarning(command));
    }
  }
  expectOnlyASentinelRun();
}

TEST_F(QqLauncherTest, MissingWineIsReported) {
  touch(prefix(), QStringLiteral("drive_c/QQ/Bin/QQ.exe"));
  QTemporaryDir emptyBin;
  // PATH holds only an empty folder, so no wine can be found; the message must say so.
  qputenv("PATH", emptyBin.path().toLocal8Bit());
  const auto outcome = startQqClient(QStringLiteral("C:\\QQ\\Bin\\QQ.exe"), QqCommand::qq_Click);
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(outcome.message.contains(QStringLiteral("wine"), Qt::CaseInsensitive)) << outcome.message.toStdString();
}

// Builds a minimal system.reg in which the Install value holds the client's folder. The C++
// literal doubles the backslashes the file needs, and the registry format doubles them again.
TEST_F(QqLauncherTest, RegistryToRunningClient) {
  QFile reg(prefix() + QStringLiteral("/system.reg"));
  ASSERT_TRUE(reg.open(QIODevice::WriteOnly));
  reg.write(
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
      "[Software\\\\Wow6432Node\\\\Tencent\\\\QQ2009] 1700000000\n"
      "\"Install\"=\"C:\\\\Program Files (x86)\\\\Tencent\\\\QQ\"\n");
  reg.close();
  touch(prefix(), QStringLiteral("drive_c/Program Files (x86)/Tencent/QQ/Bin/QQ.exe"));

  const QString text1 = qq_launcher::lookUpQqClientPath();
  // lookUpQqClientPath appends "\Bin\QQ.exe" to the registry's Install folder and undoes the
  // file's backslash escaping.
  EXPECT_EQ(text1, QStringLiteral("C:\\Program Files (x86)\\Tencent\\QQ\\Bin\\QQ.exe"));
  ASSERT_TRUE(startQqClient(text1, QqCommand::ayxqq_Click).started);
  const QList<Call> calls = waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].arguments, minimized(text1));
  EXPECT_EQ(calls[0].winePrefix, prefix());
}

// The client gets the environment the user started us with: what this
// process set for itself only (no OpenGL for the toolkit) is not passed on,
// and what the user set is.
TEST_F(QqLauncherTest, TheClientGetsTheUsersEnvironmentNotOurOwnSettings) {
  touch(prefix(), QStringLiteral("drive_c/QQ/Bin/QQ.exe"));
  qunsetenv("MORVANE_TEST_OURS_ONLY");
  qputenv("MORVANE_TEST_OVERRIDDEN", "the user's");
  qputenv("MORVANE_TEST_USERS", "kept");
  // setForThisProcess changes this process's own value (checked next), but the child must still
  // see what the user had.
  child_environment::setForThisProcess("MORVANE_TEST_OURS_ONLY", "none");
  child_environment::setForThisProcess("MORVANE_TEST_OVERRIDDEN", "ours");
  ASSERT_EQ(qgetenv("MORVANE_TEST_OVERRIDDEN"), QByteArray("ours"));
  ASSERT_TRUE(startQqClient(QStringLiteral("C:\\QQ\\Bin\\QQ.exe"), QqCommand::qq_Click).started);
  ASSERT_EQ(waitForCalls(1).size(), 1);
  // The only call file names the run whose env dump is read.
  const QMap<QString, QString> env = environmentOf(callFiles().value(0));
  ASSERT_FALSE(env.isEmpty());
  // A variable that only this process set is absent in the child, and an overridden one reverts to
  // the user's value.
  EXPECT_FALSE(env.contains(QStringLiteral("MORVANE_TEST_OURS_ONLY"))) << env.value(QStringLiteral("MORVANE_TEST_OURS_ONLY")).toStdString();
  EXPECT_EQ(env.value(QStringLiteral("MORVANE_TEST_OVERRIDDEN")), QStringLiteral("the user's"));
  EXPECT_EQ(env.value(QStringLiteral("MORVANE_TEST_USERS")), QStringLiteral("kept"));
  // WINEPREFIX is still passed, even though the rest of the environment is the user's.
  EXPECT_EQ(env.value(QStringLiteral("WINEPREFIX")), prefix());
  qunsetenv("MORVANE_TEST_OURS_ONLY");
  qunsetenv("MORVANE_TEST_OVERRIDDEN");
  qunsetenv("MORVANE_TEST_USERS");
}

}  // namespace

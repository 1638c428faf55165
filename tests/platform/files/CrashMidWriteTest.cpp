// A process that dies in the middle of writing the settings file or the
// alarm sound file leaves the old file whole and no temporary file beside
// it. The death is made exact with a file-size limit: the kernel kills the
// writer with SIGXFSZ at the first byte past the limit.
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/MorvanePaths.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "formats/WinPath.h"
#include "platform/files/AtomicFile.h"
#include "support/TempDriveC.h"

#include "support/QtPrinting.h"

namespace {

// Runs `write` in a child that the kernel kills once it writes more than 4 KB.
// Returns the signal that ended the child (0 when it exited).
int runKilledMidWrite(const std::function<void()>& write) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit small {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    write();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

TEST(CrashMidWrite, OldFileStaysWholeAndNoTemporaryFileIsLeft) {
  TempDriveC drive;
  const QByteArray oldSound(3000, 's');
  drive.writeFile(paths::alarmSoundFile(), oldSound);
  drive.writeFile(paths::settingsFile(), SettingsStore::defaultFileBytes());
  const struct {
    const char* name;
    QString file;
    QByteArray before;
    std::function<void()> write;
  } cases[] = {
      {"sound file", paths::alarmSoundFile(), oldSound,
       [] {
         const std::string bytes(20000, 'n');
         atomic_file::write(WinPath::toLocal(paths::alarmSoundFile()).toStdString(), bytes, 0644);
       }},
      {"settings save", paths::settingsFile(), SettingsStore::defaultFileBytes(),
       [] {
         SettingsStoreTransaction save;
         save.write(QStringLiteral("tk_admin"), QStringLiteral("yy01"), QString(20000, QLatin1Char('y')));
         save.commit();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runKilledMidWrite(c.write), SIGXFSZ);
    EXPECT_EQ(drive.readFile(c.file), c.before);
    const QString folder = QFileInfo(drive.local(c.file)).absolutePath();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QFileInfo(drive.local(c.file)).fileName()});
  }
}

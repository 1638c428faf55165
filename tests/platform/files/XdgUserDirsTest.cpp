// Screenshots go to the pictures folder the XDG user-dirs rules name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/XdgUserDirs.h"
#include "support/QtPrinting.h"

namespace {

TEST(XdgUserDirs, PicturesFolderByTheRules) {
  const QString home = QStringLiteral("/home/ann");
  const struct {
    const char* name;
    const char* environment;
    const char* userDirs;
    const char* folder;
  } cases[] = {
      {"nothing set", "", "", "/home/ann/Pictures"},
      {"the environment wins", "/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics"},
      {"a relative environment value is passed over", "pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"the file's $HOME line", "", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                     "XDG_PICTURES_DIR=\"$HOME/图片\"\n", "/home/ann/图片"},
      {"an absolute line", "", "XDG_PICTURES_DIR=\"/srv/shots/\"\n", "/srv/shots"},
      {"a relative line is passed over", "", "XDG_PICTURES_DIR=\"Pictures/mine\"\n", "/home/ann/Pictures"},
      {"an unquoted line is passed over", "", "XDG_PICTURES_DIR=$HOME/Bilder\n", "/home/ann/Pictures"},
      {"a commented line is passed over", "", "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Pictures"},
      {"the home folder itself means none", "", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ann/Pictures"},
      {"the last line wins", "", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/ann/b"},
      {"$HOMEX is not $HOME", "", "XDG_PICTURES_DIR=\"$HOMEX/a\"\n", "/home/ann/Pictures"},
      {"dot-dot is resolved", "", "XDG_PICTURES_DIR=\"$HOME/a/../b\"\n", "/home/ann/b"},
      {"CR LF lines", "", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\r\n", "/home/ann/Bilder"},
      {"an escaped quote is a quote", "", "XDG_PICTURES_DIR=\"$HOME/say \\\"cheese\\\"\"\n", "/home/ann/say \"cheese\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xdg_user_dirs::picturesFolder(QString::fromUtf8(c.environment), QString::fromUtf8(c.userDirs), home),
              QString::fromUtf8(c.folder))
        << c.name;
}

// Downloads go to the folder of their own line, never the pictures' line.
TEST(XdgUserDirs, DownloadFolderByTheRules) {
  const QString home = QStringLiteral("/home/ann");
  const char* both = "XDG_PICTURES_DIR=\"$HOME/图片\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  const struct {
    const char* name;
    const char* environment;
    const char* userDirs;
    const char* folder;
  } cases[] = {
      {"nothing set", "", "", "/home/ann/Downloads"},
      {"its own line", "", both, "/home/ann/下载"},
      {"the pictures' line alone is not the downloads'", "", "XDG_PICTURES_DIR=\"$HOME/图片\"\n", "/home/ann/Downloads"},
      {"the environment wins", "/data/dl", both, "/data/dl"},
      {"the home folder itself means none", "", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/ann/Downloads"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xdg_user_dirs::downloadFolder(QString::fromUtf8(c.environment), QString::fromUtf8(c.userDirs), home),
              QString::fromUtf8(c.folder))
        << c.name;
  EXPECT_EQ(xdg_user_dirs::picturesFolder(QString(), QString::fromUtf8(both), home), QStringLiteral("/home/ann/图片"));
}

// The rule on this process's files: a regular user-dirs.dirs is read; a pipe
// in its place (nobody writing to it) is passed over instead of waiting on it.
TEST(XdgUserDirs, ReadsTheConfigFileButNeverWaitsOnAPipe) {
  QTemporaryDir home, config;
  ASSERT_TRUE(home.isValid() && config.isValid());
  const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME"), savedPictures = qgetenv("XDG_PICTURES_DIR");
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qunsetenv("XDG_PICTURES_DIR");
  const QString file = config.filePath(QStringLiteral("user-dirs.dirs"));

  // Asked in a child, so a read that blocks ends with the child, not the test.
  const auto askedInAChild = [](QString* answer) {
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(out[0]);
      const QByteArray folder = xdg_user_dirs::picturesFolder().toUtf8();
      ::_exit(::write(out[1], folder.constData(), static_cast<size_t>(folder.size())) == folder.size() ? 0 : 1);
    }
    ::close(out[1]);
    pollfd ready{out[0], POLLIN, 0};
    const bool answered = ::poll(&ready, 1, 30000) == 1;
    QByteArray got;
    char buffer[4096];
    ssize_t n = 0;
    while (answered && (n = ::read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, n);
    ::close(out[0]);
    if (!answered) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    *answer = QString::fromUtf8(got);
    return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  QFile regular(file);
  ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
  regular.write("XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
  regular.close();
  QString answer;
  EXPECT_TRUE(askedInAChild(&answer));
  EXPECT_EQ(answer, home.path() + QStringLiteral("/Shots"));

  ASSERT_TRUE(QFile::remove(file));
  ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  EXPECT_TRUE(askedInAChild(&answer)) << "the pipe held the lookup up";
  EXPECT_EQ(answer, home.path() + QStringLiteral("/Pictures"));

  qputenv("HOME", savedHome);
  if (savedConfig.isNull()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", savedConfig);
  if (!savedPictures.isNull()) qputenv("XDG_PICTURES_DIR", savedPictures);
}

}  // namespace

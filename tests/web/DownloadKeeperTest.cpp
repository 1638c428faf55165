// The names downloads are kept under: what a server suggests becomes a plain
// file name in the download folder, and never the name of a file already there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/QtPrinting.h"
#include "web/DownloadKeeper.h"

namespace {

// Folders in either slash form are dropped, a leading dot and control characters removed, and
// outer spaces trimmed; a name left empty or only dots becomes download.
TEST(DownloadKeeper, ASuggestedNameBecomesAPlainFileName) {
  const struct {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"存档.txt", "存档.txt"},
      {"../../.bashrc", "bashrc"},
      {"dir/sub/game.swf", "game.swf"},
      {"C:\\Users\\x\\save.dat", "save.dat"},
      {"a\x01\x1f" "b.txt", "ab.txt"},
      {"  spaced.txt  ", "spaced.txt"},
      {"..", "download"},
      {"", "download"},
      {"...", "download"},
  };
  // The suggested name is printed with a failure to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(DownloadKeeper::safeName(QString::fromUtf8(c.suggested)), QString::fromUtf8(c.name)) << c.suggested;
}

TEST(DownloadKeeper, AFreeNameNeverMeetsAFileThereOrADownloadUnderWay) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Taken names: because 存档 (2).txt exists, a second 存档.txt gets (3).
  for (const char* existing : {"存档.txt", "存档 (2).txt", "game.tar.gz", "plain"}) {
    QFile file(QDir(folder.path()).filePath(QString::fromUtf8(existing)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Names in underWay count as taken like files on disk. The number goes before the whole suffix,
  // so game.tar.gz gives game (2).tar.gz, and a name without a dot just gets the number appended.
  const struct {
    const char* name;
    QSet<QString> underWay;
    const char* free;
  } cases[] = {
      {"new.txt", {}, "new.txt"},
      {"存档.txt", {}, "存档 (3).txt"},
      {"game.tar.gz", {}, "game (2).tar.gz"},
      {"plain", {}, "plain (2)"},
      {"new.txt", {QStringLiteral("new.txt")}, "new (2).txt"},
      {"存档.txt", {QStringLiteral("存档 (3).txt")}, "存档 (4).txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DownloadKeeper::freeName(folder.path(), QString::fromUtf8(c.name), c.underWay), QString::fromUtf8(c.free)) << c.name;
}

}  // namespace

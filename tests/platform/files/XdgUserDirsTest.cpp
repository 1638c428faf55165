// Screenshots go to the pictures folder the XDG user-dirs rules name.
#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases)
    EXPECT_EQ(xdg_user_dirs::picturesFolder(QString::fromUtf8(c.environment), QString::fromUtf8(c.userDirs), home),
              QString::fromUtf8(c.folder))
        << c.name;
}

}  // namespace

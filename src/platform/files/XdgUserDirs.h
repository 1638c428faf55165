#pragma once

#include <QString>

// The user's pictures folder by the XDG user-dirs rules: $XDG_PICTURES_DIR
// when set to an absolute path; else the XDG_PICTURES_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an absolute path; other
// lines are passed over, as xdg-user-dirs passes them); else ~/Pictures.
// QtCore only.
namespace xdg_user_dirs {

// The rule on its inputs: the environment value, the text of user-dirs.dirs
// (empty when there is none) and the home folder.
QString picturesFolder(const QString& environmentValue, const QString& userDirsText, const QString& home);

// The rule on this process's environment and files.
QString picturesFolder();

// The user's download folder by the same rules: XDG_DOWNLOAD_DIR, else ~/Downloads.
QString downloadFolder(const QString& environmentValue, const QString& userDirsText, const QString& home);
QString downloadFolder();

}  // namespace xdg_user_dirs

#pragma once

#include <QString>

// Where a file or folder the program ships with lives: the one rule for the
// Flash player's folder and the sound module.
namespace shipped_path {

// `$environmentVariable` when set; else `installedFromBinDir`, relative to the
// executable's folder (an installed copy), unless only `inBuildTree`, relative
// to the same folder, exists (a build tree). Where neither exists, the
// installed place, so that what is missing is named where it belongs.
QString locate(const char* environmentVariable, const QString& installedFromBinDir, const QString& inBuildTree);

}  // namespace shipped_path

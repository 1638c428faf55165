#pragma once

#include <QString>
#include <QtGlobal>

// Where a file or folder the program ships with lives: the one rule for the
// Flash player's folder and the program's modules (sound, HTTP).
namespace shipped_path {

// `$environmentVariable` when set; else `installedFromBinDir`, relative to the
// executable's folder (an installed copy), unless only `inBuildTree`, relative
// to the same folder, exists (a build tree). Where neither exists, the
// installed place, so that what is missing is named where it belongs.
QString locate(const char* environmentVariable, const QString& installedFromBinDir, const QString& inBuildTree);

// The function `symbol` exports from the program's module found as locate()
// finds it. A module is loaded once per process and never unloaded, so what
// it made stays valid. Null where it cannot be loaded, and `error` says why.
QFunctionPointer moduleFunction(const char* environmentVariable, const QString& installedFromBinDir,
                                const QString& inBuildTree, const char* symbol, QString* error);

}  // namespace shipped_path

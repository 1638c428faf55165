#pragma once

#include <QString>

// The registry roots the program reads. Only HKEY_LOCAL_MACHINE is used; it
// is the Wine prefix's system.reg.
enum class RegistryRoot { LocalMachine };

// The registry module: read-only lookups in the Wine prefix's registry, seen
// as a 32-bit Windows program sees it.
namespace dkQQ {

// The REG_SZ value `valueName` of `subkey` (e.g. "SOFTWARE\\Tencent\\QQ2009")
// under `root`, up to its first NUL. Empty when the registry file, the key or
// the value is missing or unreadable, or the value is not REG_SZ. The text is
// returned as stored: a trailing backslash stays.
QString QueryRegString(RegistryRoot root, const QString& subkey, const QString& valueName);

}  // namespace dkQQ

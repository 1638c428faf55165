#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Read-only access to the HKEY_LOCAL_MACHINE hive of a Wine prefix, given as
// the text of its system.reg file. Nothing here touches the file system, and
// no input text, however broken, makes it fail: a line it cannot read is
// skipped, as Wine itself skips it when it loads the hive.
//
// Key paths are relative to the hive root and use single backslashes
// ("SOFTWARE\\Tencent\\QQ2009" in C++ source). Key and value names match
// without regard to the case of ASCII letters; empty path components are
// ignored. An empty value name means the key's default value ("@").
namespace registry {

enum class ValueType {
  String,        // REG_SZ (1)
  ExpandString,  // REG_EXPAND_SZ (2)
  MultiString,   // REG_MULTI_SZ (7)
  Dword,         // REG_DWORD (4)
  Binary,        // REG_BINARY (3)
  Other,
};

struct Value {
  ValueType type = ValueType::Other;
  std::uint32_t regType = 0;  // the registry's type number
  // String, ExpandString, MultiString: the text in UTF-8, embedded NULs
  // included; a terminating NUL of hex-stored text is not part of it.
  std::string utf8;
  // Dword: the number (also for hex(4) data of exactly four bytes).
  std::uint32_t dword = 0;
  // The data bytes of values stored as "hex:" or "hex(N):"; empty otherwise.
  std::vector<std::uint8_t> bytes;
};

// Reads `valueName` of `subkey` exactly as named (no 32-bit redirection).
// nullopt when the header is not "WINE REGISTRY Version 2", or the key or the
// value is missing or unreadable. When the file holds the value twice, the
// later one counts, as it does when Wine loads the file.
std::optional<Value> findValue(std::string_view systemRegText, std::string_view subkey,
                               std::string_view valueName);

// True when the file says it belongs to a 64-bit prefix ("#arch=win64").
bool isWin64Prefix(std::string_view systemRegText);

// What a 32-bit program gets for a REG_SZ value: on a 64-bit prefix a key
// below "Software" is opened under "Software\Wow6432Node" first and, only
// when that key does not exist, as named. The opened key decides: a value
// missing there is missing. Returns the text up to the first NUL; nullopt when
// the key or value is missing or the value is not REG_SZ.
std::optional<std::string> queryString32(std::string_view systemRegText, std::string_view subkey,
                                         std::string_view valueName);

}  // namespace registry

/*
 * Reads one REG_SZ value from the 32-bit view of HKEY_LOCAL_MACHINE, converting the UTF-8 key and
 * value names to UTF-16 and the result back to UTF-8.
 */
#include "platform/registry/SystemRegistry.h"

#include <windows.h>

#include "platform/text/TextCodec.h"

namespace registry {

namespace {

std::wstring wide(std::string_view utf8) {
  std::u16string units;
  text_codec::appendUtf8AsUtf16(utf8, units);
  return std::wstring(units.begin(), units.end());
}

}  // namespace

std::optional<std::string> queryLocalMachineString32(std::string_view subkey, std::string_view valueName,
                                                     const std::filesystem::path&) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(subkey).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const std::wstring name = wide(valueName);
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::string> out;
  // The first query asks only for the size; a missing key, a missing value or a type other than
  // REG_SZ gives nullopt.
  if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // The spare unit and the cut at the first NUL handle text stored with or without a terminator:
    // "abc" stored with one gives size 8, then 4 units, then "abc".
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS &&
        type == REG_SZ) {
      data.resize(got / sizeof(wchar_t));
      const std::size_t nul = data.find(L'\0');
      if (nul != std::wstring::npos) data.resize(nul);
      std::string utf8;
      text_codec::appendUtf16AsUtf8(std::u16string(data.begin(), data.end()), utf8);
      out = utf8;
    }
  }
  ::RegCloseKey(key);
  return out;
}

}  // namespace registry

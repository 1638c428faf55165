// Random system.reg text. The reader must never crash or read out of bounds,
// must give valid UTF-8, and the 32-bit string query must agree with the
// plain lookup on a file that is not a 64-bit prefix.
//
// Input: the whole input is the file, queried with a few fixed names. When it
// holds a NUL byte, what comes before it is also "<subkey>\n<value name>" and
// what comes after it a second file queried with those names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/WineRegistry.h"

namespace {

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : -1;
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
    std::uint32_t cp = extra == 0 ? b : (b & (0x3Fu >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

void check(std::string_view text, std::string_view subkey, std::string_view name) {
  const auto value = registry::findValue(text, subkey, name);
  if (value && !validUtf8(value->utf8)) __builtin_trap();
  const auto s = registry::queryString32(text, subkey, name);
  if (s && (s->find('\0') != std::string::npos || !validUtf8(*s))) __builtin_trap();
  if (!registry::isWin64Prefix(text)) {
    const bool plainString = value && value->type == registry::ValueType::String;
    if (plainString != s.has_value()) __builtin_trap();
    if (s && *s != value->utf8.substr(0, value->utf8.find('\0'))) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, "SOFTWARE\\Tencent\\QQ2009", "Install");
  check(input, "Software\\Test", "");
  check(input, "Software\\Test", "V");

  const std::size_t nul = input.find('\0');
  if (nul != std::string_view::npos) {
    const std::string_view names = input.substr(0, nul);
    const std::size_t newline = names.find('\n');
    const std::string_view subkey = names.substr(0, newline);
    const std::string_view name = newline == std::string_view::npos ? std::string_view() : names.substr(newline + 1);
    check(input.substr(nul + 1), subkey, name);
  }
  return 0;
}

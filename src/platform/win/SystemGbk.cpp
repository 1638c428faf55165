#include "platform/text/SystemGbk.h"

#include <windows.h>

SystemGbk::SystemGbk() {
  CPINFO info {};
  m_available = ::GetCPInfo(936, &info) != 0;
}

SystemGbk::~SystemGbk() = default;

char16_t SystemGbk::toUtf16(const char* bytes, std::size_t n) {
  if (!m_available) return 0;
  wchar_t out[4];
  // Refused rather than replaced: a byte pair that is no character maps to nothing.
  const int units = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(n), out, 4);
  if (units != 1) return 0;
  // The standard GBK only: the code page's private-use assignments are added
  // by the codec itself, the same on every system.
  const char16_t unit = static_cast<char16_t>(out[0]);
  return unit >= 0xE000 && unit <= 0xF8FF ? 0 : unit;
}

void SystemGbk::pairsToUtf16(const char* pairs, std::size_t count, char16_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = toUtf16(pairs + 2 * i, 2);
}

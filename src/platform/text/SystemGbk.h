#pragma once

#include <cstddef>

// The system's own GBK converter, one character at a time: iconv's CP936 (or
// GBK) on POSIX, code page 936 of MultiByteToWideChar on Windows. The text
// codec reads it once into tables.
class SystemGbk {
 public:
  SystemGbk();
  ~SystemGbk();
  SystemGbk(const SystemGbk&) = delete;
  SystemGbk& operator=(const SystemGbk&) = delete;

  // False when the system has no such converter.
  bool available() const { return m_available; }
  // The UTF-16 unit of one character of `n` (1 or 2) bytes; 0 when the bytes
  // are not one character that maps to exactly one unit.
  char16_t toUtf16(const char* bytes, std::size_t n);
  // The units of `count` two-byte characters, as toUtf16 gives each: asked in
  // one go where the converter allows it, which is many times faster.
  void pairsToUtf16(const char* pairs, std::size_t count, char16_t* out);

 private:
  bool m_available = false;
  void* m_handle = nullptr;
};

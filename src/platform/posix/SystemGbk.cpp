#include "platform/SystemGbk.h"

#include <iconv.h>

SystemGbk::SystemGbk() {
  iconv_t cd = iconv_open("UTF-16LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-16LE", "GBK");
  m_available = cd != reinterpret_cast<iconv_t>(-1);
  m_handle = m_available ? cd : nullptr;
}

SystemGbk::~SystemGbk() {
  if (m_available) iconv_close(static_cast<iconv_t>(m_handle));
}

char16_t SystemGbk::toUtf16(const char* bytes, std::size_t n) {
  if (!m_available) return 0;
  const iconv_t cd = static_cast<iconv_t>(m_handle);
  char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
  char outBuf[8];
  char* ip = in;
  char* op = outBuf;
  size_t inLeft = n;
  size_t outLeft = sizeof outBuf;
  // It keeps shift state: every character starts from the initial state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 || sizeof outBuf - outLeft != 2)
    return 0;
  return static_cast<char16_t>(static_cast<unsigned char>(outBuf[0]) | (static_cast<unsigned char>(outBuf[1]) << 8));
}

#include "platform/text/SystemGbk.h"

#include <iconv.h>

#include <algorithm>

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

void SystemGbk::pairsToUtf16(const char* pairs, std::size_t count, char16_t* out) {
  if (!m_available) {
    std::fill(out, out + count, u'\0');
    return;
  }
  const iconv_t cd = static_cast<iconv_t>(m_handle);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::size_t done = 0;
  while (done < count) {
    // One run of pairs up to the first that is no character; each pair that
    // converts must give exactly one unit, or the run is asked pair by pair.
    char* ip = const_cast<char*>(pairs + 2 * done);
    std::size_t inLeft = 2 * (count - done);
    char* op = reinterpret_cast<char*>(out + done);
    std::size_t outLeft = 2 * (count - done);
    const bool stopped = iconv(cd, &ip, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1);
    const std::size_t pairsRead = (2 * (count - done) - inLeft) / 2;
    const std::size_t unitsWritten = (2 * (count - done) - outLeft) / 2;
    if (inLeft % 2 != 0 || unitsWritten != pairsRead) {
      for (std::size_t i = done; i < count; ++i) out[i] = toUtf16(pairs + 2 * i, 2);
      return;
    }
    // Written as bytes, little-endian: made units of this machine's order.
    for (std::size_t i = done; i < done + pairsRead; ++i) {
      const auto* b = reinterpret_cast<const unsigned char*>(out + i);
      out[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
    }
    done += pairsRead;
    if (!stopped) break;
    out[done++] = 0;  // the pair the converter refused
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

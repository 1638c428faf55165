// Writes what the text codec makes of GBK on this system, so that two
// systems' tables can be compared byte for byte: code page 936 both ways for
// every unit, and the text of every single byte and every two-byte sequence
// with the bytes it encodes back to.
//   gbk_table_dump <file>
#include <cstdio>
#include <string>

#include "platform/text/TextCodec.h"

namespace {

void put16(std::string& out, char16_t u) {
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

void putText(std::string& out, const std::string& bytes) {
  const std::u16string text = text_codec::decodeGbk(bytes);
  out += static_cast<char>(text.size());
  for (char16_t u : text) put16(out, u);
  const std::string back = text_codec::encodeGbk(text);
  out += static_cast<char>(back.size());
  out += back;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gbk_table_dump <file>\n");
    return 2;
  }
  std::string out;
  out += text_codec::gbkAvailable() ? 'Y' : 'N';
  for (unsigned g = 0; g < 0x10000; ++g) put16(out, text_codec::cp936ToUtf16(static_cast<char16_t>(g)));
  for (unsigned u = 0; u < 0x10000; ++u) put16(out, text_codec::utf16ToCp936(static_cast<char16_t>(u)));
  for (unsigned b = 0; b < 0x100; ++b) putText(out, std::string(1, static_cast<char>(b)));
  for (unsigned g = 0; g < 0x10000; ++g) putText(out, std::string{static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)});
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

#include "platform/Gbk.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace gbk {
namespace {

// One converter per call: iconv keeps shift state, and these files are small.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

QString decode(QByteArrayView bytes) {
  Converter conv("UTF-16LE", "GBK");
  QString out;
  if (!conv.valid()) return QString::fromLatin1(bytes.data(), bytes.size());
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = static_cast<size_t>(bytes.size());
  std::vector<char> buf(4096);
  while (inLeft > 0) {
    char* outp = buf.data();
    size_t outLeft = buf.size();
    size_t r = iconv(conv.get(), &in, &inLeft, &outp, &outLeft);
    out.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()),
                                  static_cast<qsizetype>((buf.size() - outLeft) / 2)));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (cut sequence): one replacement character per bad byte.
      out.append(QChar(QChar::ReplacementCharacter));
      ++in;
      --inLeft;
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

QByteArray encode(const QString& text) {
  Converter conv("GBK", "UTF-16LE");
  if (!conv.valid()) return text.toLatin1();
  QByteArray out;
  out.reserve(text.size() * 2);
  char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
  size_t inLeft = static_cast<size_t>(text.size()) * 2;
  std::vector<char> buf(4096);
  while (inLeft > 0) {
    char* outp = buf.data();
    size_t outLeft = buf.size();
    size_t r = iconv(conv.get(), &in, &inLeft, &outp, &outLeft);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Skip the whole UTF-16 unit (or surrogate pair) that GBK cannot hold.
      size_t skip = 2;
      if (inLeft >= 4) {
        char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8));
        if (unit >= 0xD800 && unit <= 0xDBFF) skip = 4;
      }
      if (skip > inLeft) skip = inLeft;
      out.append('?');
      in += skip;
      inLeft -= skip;
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace gbk

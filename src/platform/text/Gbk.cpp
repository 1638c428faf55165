/*
 * Converts between GBK bytes and QString through text_codec. When the system has no GBK converter,
 * both directions fall back to Latin-1, one byte per character.
 */
#include "platform/text/Gbk.h"

#include "platform/text/TextCodec.h"

namespace gbk {

QString decode(QByteArrayView bytes) {
  if (!text_codec::gbkAvailable()) return QString::fromLatin1(bytes.data(), bytes.size());
  const std::u16string text = text_codec::decodeGbk(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
  // decodeGbk returns UTF-16 units, which are copied into the QString as they are.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray encode(const QString& text) {
  if (!text_codec::gbkAvailable()) return text.toLatin1();
  const std::string bytes =
      text_codec::encodeGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace gbk

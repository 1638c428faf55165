// A content type a page hands the program for a request goes into a header:
// only a plain MIME type gets there.
#include <gtest/gtest.h>

#include "web/flash/MimeType.h"

namespace {

// A type passes only as type/subtype, optionally followed by ";name=value" parameters with plain
// or quoted values. Any CR, LF or NUL anywhere rejects it, even inside quotes, as do an
// unterminated quote, an empty value, a bare ";", a missing half, trailing words, non-ASCII bytes
// and the empty string. For the length cases, "application/" is 12 bytes: kMaxLength - 12 'x'
// bytes make exactly kMaxLength and pass, while kMaxLength 'x' bytes make kMaxLength + 12 and
// fail.
TEST(MimeType, OnlyPlainTypesPass) {
  const struct {
    QByteArray type;
    bool plain;
  } cases[] = {
      {"application/x-amf", true},
      {"application/x-www-form-urlencoded", true},
      {"text/plain; charset=UTF-8", true},
      {"text/plain;charset=\"utf-8\"", true},
      {"multipart/form-data; boundary=----x1", true},
      {"text/plain\r\nX-Injected: yes", false},
      {"text/plain\nX-Injected: yes", false},
      {"text/plain\rX", false},
      {"text/plain\r\n\r\nGET /x HTTP/1.1", false},
      {QByteArray("text/plain\0x", 12), false},
      {"text/plain; a=\"b\r\nc\"", false},
      {"text/plain; a=\"unterminated", false},
      {"text/plain; a=", false},
      {"text/plain;", false},
      {"text", false},
      {"/plain", false},
      {"text/", false},
      {"text/plain junk", false},
      {"text/pl\xC3\xA4in", false},
      {"", false},
      {"application/" + QByteArray(mime_type::kMaxLength, 'x'), false},
      {"application/" + QByteArray(mime_type::kMaxLength - 12, 'x'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type::isPlain(c.type), c.plain) << c.type.toStdString();
}

// essence trims the blanks around the type, drops everything from ";" on and lowercases the rest;
// an empty input gives an empty result.
TEST(MimeType, Essence) {
  EXPECT_EQ(mime_type::essence(" Text/X-Cross-Domain-Policy ; charset=utf-8"), QByteArray("text/x-cross-domain-policy"));
  EXPECT_EQ(mime_type::essence("image/GIF"), QByteArray("image/gif"));
  EXPECT_EQ(mime_type::essence(""), QByteArray());
}

}  // namespace

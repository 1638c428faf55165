#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/SystemGbk.h"
#include "platform/text/TextCodec.h"

namespace {

using std::string_literals::operator""s;

std::string hex16(std::u16string_view s) {
  std::string out;
  char buf[8];
  for (char16_t u : s) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

TEST(TextCodec, GbkDecodeGivesOneReplacementPerBadByte) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"a\xb0\xa1z", u"a\u554Az"},                 // 啊
      {"\x80", u"\u20AC"},                          // the euro sign is a single byte
      {"a\x81", u"a\uFFFD"},                        // lead byte at the end
      {"\xff" "b", u"\uFFFDb"},                     // a byte GBK never uses
      {"\x81\r\n", u"\uFFFD\r\n"},                  // a bad trail byte stands on its own
      {"\xaa\xa1", u"\uFFFD\uFFFD"},                // user-defined area: not the system's GBK
      {"\xaa\xa1\xa1", u"\uFFFD\u3000"},            // decoding goes on at the next byte
      {"\x81\x7f", u"\uFFFD\x7f"},                  // 0x7F is no trail byte
      {"n\0ul"s, u"n\0ul"s},                        // NUL is a character
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(hex16(text_codec::decodeGbk(c.bytes)), hex16(c.text)) << c.bytes;
}

TEST(TextCodec, GbkEncodeGivesOneQuestionMarkPerUnencodableUnitOrPair) {
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"a\u554Az", "a\xb0\xa1z"},
      {u"\u20AC\u3000", "\x80\xa1\xa1"},
      {u"a\U0001F600b", "a?b"},        // outside the BMP: one '?' for the pair
      {u"\uD55C\u9EC4", "?\xbb\xc6"},  // 한 has no GBK code, 黄 has
      {u"\uE000", "?"},                // the private use area is code page 936's, not the system's
      {u"x\xD800"s, "x?"},             // a high surrogate at the end
      {u"\xDC00" "A"s, "?A"},          // a lone low surrogate is one unit
      {u"\xD800" "A"s, "?"},           // a high surrogate takes the next unit along
      {u"n\0ul"s, "n\0ul"s},
  };
  for (const auto& c : cases) EXPECT_EQ(text_codec::encodeGbk(c.text), c.bytes) << hex16(c.text);
}

TEST(TextCodec, GbkTextRoundTripsThroughUtf16) {
  // Every character of the system's GBK comes back as the same character.
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string text = text_codec::decodeGbk(pair);
      if (text.size() != 1) continue;  // not a character
      EXPECT_EQ(text_codec::decodeGbk(text_codec::encodeGbk(text)), text) << lead << " " << trail;
    }
  }
}

TEST(TextCodec, Cp936AddsTheUserDefinedAreasAndTheSingleBytes) {
  const struct {
    char16_t gbk, utf16;
  } cases[] = {
      {0x41, 0x41},       {0x80, 0x20AC},     {0xFF, 0xF8F5},  {0xB0A1, 0x554A},
      {0xAAA1, 0xE000},   {0xAFFE, 0xE233},   {0xF8A1, 0xE234}, {0xA140, 0xE4C6},
      {0xA7A0, 0xE765},   {0xA1A1, 0x3000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_codec::cp936ToUtf16(c.gbk), c.utf16) << std::hex << unsigned{c.gbk};
    EXPECT_EQ(text_codec::utf16ToCp936(c.utf16), c.gbk) << std::hex << unsigned{c.utf16};
  }
  EXPECT_EQ(text_codec::cp936ToUtf16(0x817F), 0);  // no trail byte
  EXPECT_EQ(text_codec::utf16ToCp936(0xD55C), 0);  // 한
  EXPECT_EQ(text_codec::utf16ToCp936(0xD800), 0);
}

TEST(TextCodec, Cp936ReverseGivesTheLowestCodeOfTheSameCharacter) {
  for (unsigned g = 0; g < 0x10000; ++g) {
    const char16_t u = text_codec::cp936ToUtf16(static_cast<char16_t>(g));
    if (!u) continue;
    const char16_t back = text_codec::utf16ToCp936(u);
    ASSERT_LE(back, g);
    ASSERT_EQ(text_codec::cp936ToUtf16(back), u) << std::hex << g;
  }
}

// The tables are read from the system's converter all at once; every
// two-byte sequence, those it refuses included, must come out as it does
// when asked alone, in its own place.
TEST(TextCodec, TheSystemGbkGivesTheSameUnitsAllAtOnceAsOneByOne) {
  SystemGbk gbk;
  if (!gbk.available()) GTEST_SKIP() << "no GBK converter on this system";
  std::vector<char> pairs;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) pairs.insert(pairs.end(), {static_cast<char>(lead), static_cast<char>(trail)});
  // Then two bytes that are two characters each, and a character after them.
  for (const char* two : {"AB", "\x80" "0", "\x81" "@"}) pairs.insert(pairs.end(), two, two + 2);
  std::vector<char16_t> atOnce(pairs.size() / 2, u'\xFFFF');
  gbk.pairsToUtf16(pairs.data(), atOnce.size(), atOnce.data());
  int refused = 0, differ = 0;
  for (std::size_t i = 0; i < atOnce.size(); ++i) {
    const char16_t alone = gbk.toUtf16(pairs.data() + 2 * i, 2);
    refused += alone == 0;
    if (atOnce[i] != alone && differ++ < 8)
      ADD_FAILURE() << std::hex << "bytes " << (static_cast<unsigned>(pairs[2 * i]) & 0xFF) << " "
                    << (static_cast<unsigned>(pairs[2 * i + 1]) & 0xFF) << ": " << unsigned{atOnce[i]} << " at once, " << unsigned{alone} << " alone";
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(refused, 100) << "the sequences must include ones the converter refuses";
}

TEST(TextCodec, GbkUnitsSplitWithoutATable) {
  const struct {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"a\xb0\xa1z", u"a\xB0A1z"},
      {"\x81\r\n", u"?\r\n"},       // a cut character never swallows the line end
      {"\x81", u"?"},
      {"\x80\xff", u"\x80\xff"},    // not lead bytes: single units
      {"\xfe\xfe\x81\x40", u"\xFEFE\x8140"},
  };
  for (const auto& c : cases) {
    std::u16string units;
    text_codec::appendGbkUnits(c.bytes, units);
    EXPECT_EQ(hex16(units), hex16(c.units)) << c.bytes;
  }
  std::string bytes;
  for (char16_t u : std::u16string_view(u"a\xB0A1\x80")) text_codec::appendGbkBytes(u, bytes);
  EXPECT_EQ(bytes, "a\xb0\xa1\x80");
}

TEST(TextCodec, Utf8DecodeGivesOneReplacementForTheFirstByteOfABadSequence) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"a\xe4\xba\x94", u"a\u4E94"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
      {"\xc0\x80", u"\uFFFD\uFFFD"},                      // overlong
      {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xe4\xba", u"\uFFFD\uFFFD"},                      // cut at the end
      {"\xe4" "A\xba\x94", u"\uFFFDA\uFFFD\uFFFD"},       // the next byte starts over
      {"\xe4\xe4\xba\x94", u"\uFFFD\u4E94"},
      {"\xff\xfe", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    std::u16string text;
    text_codec::appendUtf8AsUtf16(c.bytes, text);
    EXPECT_EQ(hex16(text), hex16(c.text)) << c.bytes;
  }
}

TEST(TextCodec, Utf16ToUtf8ReplacesLoneSurrogates) {
  const struct {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"a\u4E94", "a\xe4\xba\x94"},
      {u"\u00E9\u07FF\u0800", "\xc3\xa9\xdf\xbf\xe0\xa0\x80"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"\xD83D" "a"s, "\xef\xbf\xbd" "a"},
      {u"\xDE00\xD83D"s, "\xef\xbf\xbd\xef\xbf\xbd"},
      {u"\0"s, "\0"s},
  };
  for (const auto& c : cases) {
    std::string bytes;
    text_codec::appendUtf16AsUtf8(c.text, bytes);
    EXPECT_EQ(bytes, c.bytes) << hex16(c.text);
  }
}

}  // namespace

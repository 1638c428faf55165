// The profile engine on bytes, with no file: each encoding a file can have is
// read and rewritten in that encoding.
#include <gtest/gtest.h>

#include <string>

#include "formats/ProfileText.h"

namespace {

using std::string_literals::operator""s;

// UTF-16 bytes of ASCII-and-BMP text given as units.
std::string utf16(std::u16string_view t, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : t) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(ProfileText, EveryEncodingIsReadAndRewrittenInItself) {
  // [s] k=五, then 黄=手 is added (GBK arguments: 五 CE E5, 黄 BB C6, 手 CA D6).
  const struct {
    const char* name;
    std::string before, after;
    ProfileText::Encoding encoding;
  } cases[] = {
      {"GBK", "[s]\r\nk=\xce\xe5\r\n", "[s]\r\nk=\xce\xe5\r\n\xbb\xc6=\xca\xd6\r\n", ProfileText::Encoding::Gbk},
      {"UTF-8", "\xef\xbb\xbf[s]\r\nk=\xe4\xba\x94\r\n", "\xef\xbb\xbf[s]\r\nk=\xe4\xba\x94\r\n\xe9\xbb\x84=\xe6\x89\x8b\r\n",
       ProfileText::Encoding::Utf8},
      {"UTF-16 LE", utf16(u"[s]\r\nk=\u4E94\r\n", false), utf16(u"[s]\r\nk=\u4E94\r\n\u9EC4=\u624B\r\n", false),
       ProfileText::Encoding::Utf16Le},
      {"UTF-16 BE", utf16(u"[s]\r\nk=\u4E94\r\n", true), utf16(u"[s]\r\nk=\u4E94\r\n\u9EC4=\u624B\r\n", true),
       ProfileText::Encoding::Utf16Be},
  };
  for (const auto& c : cases) {
    const ProfileText text(c.before);
    EXPECT_EQ(text.encoding(), c.encoding) << c.name;
    EXPECT_EQ(text.get("S", "K", std::nullopt, 16).bytes, "\xce\xe5") << c.name;
    EXPECT_EQ(text.get("s", "k", std::nullopt, 2).bytes, "") << c.name;  // never half a character
    EXPECT_EQ(text.put("s", "\xbb\xc6", "\xca\xd6"), c.after) << c.name;
    EXPECT_EQ(text.put("s", "k", "\xce\xe5"), std::nullopt) << c.name;  // the value it has: nothing to write
    EXPECT_EQ(ProfileText(c.after).get("s", "\xbb\xc6", "", 16).bytes, "\xca\xd6") << c.name;
  }
}

TEST(ProfileText, RefusedWritesChangeNothing) {
  const ProfileText text("[s]\r\nk=1\r\n");
  const struct {
    profile::OptText section, key, value;
  } cases[] = {{std::nullopt, "k", "v"}, {"s", "k", "1\r\n[t]"}, {"s", "k\n", "v"}, {"s\r", std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_TRUE(ProfileText::refusal(c.section, c.key, c.value).has_value());
    EXPECT_EQ(text.put(c.section, c.key, c.value), std::nullopt);
  }
  // A line break after the NUL that ends an argument is no line break.
  EXPECT_EQ(ProfileText::refusal("s", "k", "2\0\r\n"s), std::nullopt);
  EXPECT_EQ(text.put("s", "k", "2\0\r\n"s), "[s]\r\nk=2\r\n");
}

TEST(ProfileText, AnUnreadableFileGivesTheDefaultAsItIs) {
  const ProfileText text = ProfileText::unreadable();
  EXPECT_EQ(text.get("s", "k", "\"d\"  ", 16).bytes, "\"d\"");
  EXPECT_EQ(text.get(std::nullopt, std::nullopt, "d", 16).bytes, "d");
  EXPECT_EQ(text.put("s", "k", "v"), std::nullopt);
  // A missing file is an empty one: quotes go.
  EXPECT_EQ(ProfileText("").get("s", "k", "\"d\"  ", 16).bytes, "d");
}

}  // namespace

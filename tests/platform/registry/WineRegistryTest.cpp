#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/WineRegistry.h"

using registry::findValue;
using registry::ValueType;

namespace {

const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

// Well-formed UTF-8 with no surrogates and nothing past U+10FFFF.
bool isValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : -1;
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
    std::uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string hive(const std::string& body) { return kHead + "[Software\\\\Test] 1700000000\n#time=1d9a1b2c3d4e5f6\n" + body; }

// The text of a value as UTF-8; nothing when the value is not found.
std::optional<std::string> textOf(const std::string& hiveText, const std::string& key, const std::string& name) {
  const auto v = findValue(hiveText, key, name);
  if (!v) return std::nullopt;
  return v->utf8;
}

}  // namespace

TEST(WineRegistry, ReadsEachValueForm) {
  const std::string text = hive(
      "@=\"default text\"\n"
      "\"Dw\"=dword:0000002a\n"
      "\"Exp\"=str(2):\"%SystemRoot%\\\\x\"\n"
      "\"Multi\"=str(7):\"a\\0b\\0\"\n"
      "\"Bin\"=hex:01,02,ff,\\\n"
      "  0a,\\\n"
      "  0b\n"
      "\"HexSz\"=hex(1):41,00,42,00,00,00\n"
      "\"HexMulti\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      "\"HexDw\"=hex(4):2a,01,00,00\n"
      "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
      "\"After\"=\"still read\"\n");

  const struct {
    const char* name;
    ValueType type;
    std::optional<std::uint32_t> regType;
    std::optional<std::string> utf8;
    std::optional<std::uint32_t> dword;
    std::optional<std::vector<std::uint8_t>> bytes;
  } cases[] = {
      {"", ValueType::String, {}, "default text", {}, {}},
      {"Dw", ValueType::Dword, {}, {}, 42u, {}},
      {"Exp", ValueType::ExpandString, 2u, "%SystemRoot%\\x", {}, {}},
      {"Multi", ValueType::MultiString, {}, std::string("a\0b\0", 4), {}, {}},
      {"Bin", ValueType::Binary, {}, {}, {}, std::vector<std::uint8_t>{0x01, 0x02, 0xff, 0x0a, 0x0b}},
      {"HexSz", ValueType::String, {}, "AB", {}, {}},
      {"HexMulti", ValueType::MultiString, {}, std::string("a\0b\0", 4), {}, {}},
      {"HexDw", ValueType::Dword, {}, {}, 0x12au, {}},
      {"Qword", ValueType::Other, 0xbu, {}, {}, {}},
      // The continuation lines of "Bin" must not end the key.
      {"After", ValueType::String, {}, "still read", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = findValue(text, "Software\\Test", c.name);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, c.type);
    // Each case checks what its form decides.
    if (c.regType) {
      EXPECT_EQ(v->regType, *c.regType);
    }
    if (c.utf8) {
      EXPECT_EQ(v->utf8, *c.utf8);
    }
    if (c.dword) {
      EXPECT_EQ(v->dword, *c.dword);
    }
    if (c.bytes) {
      EXPECT_EQ(v->bytes, *c.bytes);
    }
  }
}

TEST(WineRegistry, DecodesEscapes) {
  struct Case {
    const char* name;
    std::string stored;    // as written between the quotes in the file
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {"C escapes", "a\\tb\\nc\\rd\\ae", "a\tb\nc\rd\ae"},
      {"quote and backslash", "D:\\\\a\\\"b", "D:\\a\"b"},
      {"BMP hex units", "\\x817e\\x8baf", "\xe8\x85\xbe\xe8\xae\xaf"},
      {"short hex unit", "caf\\xe9!", "caf\xc3\xa9!"},
      {"four digits at most", "caf\\x00e9abc", "caf\xc3\xa9" "abc"},
      {"surrogate pair", "\\xd83d\\xde00", "\xf0\x9f\x98\x80"},
      {"lone high surrogate", "\\xd83dz", "\xef\xbf\xbdz"},
      {"lone low surrogate", "\\xde00", "\xef\xbf\xbd"},
      {"braced code point", "\\x{1F600}\\x{e9}", "\xf0\x9f\x98\x80\xc3\xa9"},
      {"x without digits", "\\xyz", "xyz"},
      {"octal", "\\101\\0", std::string("A\0", 2)},
      {"raw UTF-8", "\xe8\x85\xbe", "\xe8\x85\xbe"},
      {"invalid UTF-8 byte", "a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"truncated UTF-8", "a\xe8\x85", "a\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = findValue(hive("\"V\"=\"" + c.stored + "\"\n"), "Software\\Test", "V");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->utf8, c.expected);
  }
}

TEST(WineRegistry, MatchesNamesIgnoringAsciiCaseAndEscapedKeyNames) {
  const std::string text = kHead +
                           "[Software\\\\Odd\\]Name\\\\Sub] 1\n\"MixedCase\"=\"x\"\n"
                           "[SOFTWARE\\\\\\x817e\\x8baf] 1\n\"v\"=\"y\"\n";
  EXPECT_EQ(textOf(text, "software\\odd]name\\SUB", "mixedcase"), "x");
  EXPECT_EQ(textOf(text, "Software\\\xe8\x85\xbe\xe8\xae\xaf", "V"), "y");
  // Parent and child keys are other keys.
  EXPECT_FALSE(findValue(text, "Software\\Odd]Name", "MixedCase"));
  EXPECT_FALSE(findValue(text, "Software\\Odd]Name\\Sub\\Deeper", "MixedCase"));
}

TEST(WineRegistry, SkipsMalformedLinesAndKeepsReading) {
  const std::string text = hive(
      "\"Unterminated\"=\"abc\n"
      "\"BadDword\"=dword:zz\n"
      "\"LongDword\"=dword:123456789\n"
      "\"BadHex\"=hex:100\n"
      "\"BadType\"=str(:\"x\"\n"
      "\"NoEquals\" \"x\"\n"
      "\"Unknown\"=blob:12\n"
      "\"Dup\"=\"first\"\n"
      "\"Dup\"=dword:zz\n"
      "garbage line\n"
      "\"Good\"=\"ok\"\n");
  for (const char* name : {"Unterminated", "BadDword", "LongDword", "BadHex", "BadType", "NoEquals", "Unknown"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(findValue(text, "Software\\Test", name));
  }
  // A value line Wine cannot read leaves the earlier value as it was.
  EXPECT_EQ(textOf(text, "Software\\Test", "Dup"), "first");
  EXPECT_EQ(textOf(text, "Software\\Test", "Good"), "ok");
}

TEST(WineRegistry, NeedsTheHeader) {
  const std::string body = "[Software\\\\Test] 1\n\"V\"=\"x\"\n";
  EXPECT_TRUE(findValue("WINE REGISTRY Version 2\r\n" + body, "Software\\Test", "V"));
  EXPECT_TRUE(findValue("\xEF\xBB\xBFWINE REGISTRY Version 2\n" + body, "Software\\Test", "V"));
  EXPECT_FALSE(findValue(body, "Software\\Test", "V"));
  EXPECT_FALSE(findValue("REGEDIT4\n" + body, "Software\\Test", "V"));
  EXPECT_FALSE(findValue("WINE REGISTRY Version 1\n" + body, "Software\\Test", "V"));
}

TEST(WineRegistry, ArchLineDecidesTheView) {
  const std::string body =
      "[Software\\\\Wow6432Node\\\\Vendor] 1\n\"V\"=\"32-bit\"\n"
      "[Software\\\\Vendor] 1\n\"V\"=\"64-bit\"\n";
  const std::string head = "WINE REGISTRY Version 2\n";
  EXPECT_TRUE(registry::isWin64Prefix(head + "#arch=win64\n" + body));
  EXPECT_FALSE(registry::isWin64Prefix(head + "#arch=win32\n" + body));
  EXPECT_FALSE(registry::isWin64Prefix(head + body));
  EXPECT_EQ(registry::queryString32(head + "#arch=win64\n" + body, "SOFTWARE\\Vendor", "V"), "32-bit");
  EXPECT_EQ(registry::queryString32(head + "#arch=win32\n" + body, "SOFTWARE\\Vendor", "V"), "64-bit");
  // A path already naming the redirected key is read as it is.
  EXPECT_EQ(registry::queryString32(head + "#arch=win64\n" + body, "Software\\Wow6432Node\\Vendor", "V"), "32-bit");
  // Keys outside Software are not redirected.
  const std::string system = head + "#arch=win64\n[System\\\\Vendor] 1\n\"V\"=\"sys\"\n";
  EXPECT_EQ(registry::queryString32(system, "System\\Vendor", "V"), "sys");
}

// Every cut of a file that uses every form must be read without fault (the
// sanitizer build turns any out-of-range read into a failure).
TEST(WineRegistry, SurvivesEveryTruncation) {
  const std::string text = hive(
      "@=\"d\\\\e\\x817e\\x{1F600}\\xd83d\"\n"
      "\"Bin\"=hex:01,02,\\\n  03,04\n"
      "\"Sz\"=hex(1):41,00,\\\n  00,00\n"
      "\"Exp\"=str(2):\"%a%\\101\"\n"
      "\"Dw\"=dword:0000002a\n"
      "\"Raw\"=\"\xe8\x85\xbe\"\n");
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const std::string_view cut(text.data(), n);
    for (const char* name : {"", "Bin", "Sz", "Exp", "Dw", "Raw"}) {
      auto v = findValue(cut, "Software\\Test", name);
      if (v) {
        EXPECT_TRUE(isValidUtf8(v->utf8));
      }
      (void)registry::queryString32(cut, "Software\\Test", name);
    }
  }
  // The whole text still reads fully.
  auto sz = findValue(text, "Software\\Test", "Sz");
  ASSERT_TRUE(sz);
  EXPECT_EQ(sz->utf8, "A");
}

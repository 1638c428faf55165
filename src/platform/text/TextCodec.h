#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// GBK (code page 936), UTF-8 and UTF-16 conversions for every layer, Qt-free.
// The GBK mapping comes from the system converter, read once into tables.
namespace text_codec {

constexpr char16_t kReplacement = u'\uFFFD';

// ---------------------------------------------------------------- GBK characters

bool isGbkLead(unsigned char b);
bool isGbkTrail(unsigned char b);

// GBK bytes as one unit per character: a single byte, or lead << 8 | trail.
// No table is needed. A lead byte without a valid trail byte becomes '?', and
// the byte after it stands on its own (so a cut character never swallows a
// line end).
void appendGbkUnits(std::string_view bytes, std::u16string& out);

// The bytes of one such unit.
void appendGbkBytes(char16_t gbkUnit, std::string& out);

// ---------------------------------------------------------------- code page 936 <-> UTF-16

// The UTF-16 unit of one GBK character unit as code page 936 maps it: the
// system's GBK, plus the user-defined areas in the private use area and 0xFF
// as U+F8F5. 0 when there is none.
char16_t cp936ToUtf16(char16_t gbkUnit);

// The GBK character unit of one UTF-16 unit in code page 936 (the lowest
// code when several map to it); 0 when there is none. ASCII maps to itself.
char16_t utf16ToCp936(char16_t unit);

// ---------------------------------------------------------------- GBK text <-> UTF-16 text

// False when the system has no GBK converter; the text functions below then
// know ASCII only.
bool gbkAvailable();

// The system's GBK: a byte that does not start a character gives one U+FFFD,
// and decoding goes on at the next byte. Never fails.
std::u16string decodeGbk(std::string_view bytes);

// A unit GBK cannot hold gives one '?'. A high surrogate with a unit after it
// is taken as a pair with that unit (one '?' for both), as the converter
// rejects them together.
std::string encodeGbk(std::u16string_view text);

// ---------------------------------------------------------------- UTF-8

// The code point at s[pos] (pos < s.size()), advancing pos past it. An invalid
// or cut sequence gives U+FFFD for its first byte only, and reading goes on
// at the next byte.
char32_t readUtf8(std::string_view s, std::size_t& pos);

// UTF-8 as UTF-16 units, under readUtf8's rule.
void appendUtf8AsUtf16(std::string_view s, std::u16string& out);

// One code point (at most U+10FFFF) as UTF-8.
void appendUtf8(char32_t cp, std::string& out);

// UTF-16 units as UTF-8; a surrogate without its partner becomes U+FFFD.
void appendUtf16AsUtf8(std::u16string_view t, std::string& out);

// ---------------------------------------------------------------- UTF-16 bytes

// UTF-16 bytes as units; an odd last byte is dropped.
void appendUtf16FromBytes(std::string_view bytes, bool bigEndian, std::u16string& out);

// Units as UTF-16 bytes.
void appendUtf16AsBytes(std::u16string_view t, bool bigEndian, std::string& out);

}  // namespace text_codec

#include "platform/text/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/text/SystemGbk.h"

namespace text_codec {
namespace {

// Every code GBK has: the 256 single bytes, then lead 0x81..0xFE by trail
// 0x40..0xFE (0x7F, never a trail, keeps its place and stays empty). A table
// by unit (64 K entries) would be two and a half times the size, and its
// pages are touched at every start.
constexpr unsigned kTrailsPerLead = 0xFF - 0x40;
constexpr unsigned kCodes = 0x100 + (0xFF - 0x81) * kTrailsPerLead;

// The table position of a GBK unit; kCodes for a unit GBK cannot have.
unsigned indexOf(char16_t unit) {
  if (unit < 0x100) return unit;
  const unsigned lead = unit >> 8, trail = unit & 0xFF;
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return kCodes;
  return 0x100 + (lead - 0x81) * kTrailsPerLead + (trail - 0x40);
}

char16_t unitAt(unsigned index) {
  if (index < 0x100) return static_cast<char16_t>(index);
  const unsigned i = index - 0x100;
  return static_cast<char16_t>(((0x81 + i / kTrailsPerLead) << 8) | (0x40 + i % kTrailsPerLead));
}

// Code page 936 is the system's GBK plus additions where the system has no
// character, so one table holds both, with a mark where the system's is empty.
// Built once: asking the converter character by character is slow, and it
// keeps shift state.
struct Tables {
  bool available = false;
  std::vector<char16_t> cp936To = std::vector<char16_t>(kCodes, 0);  // GBK code -> UTF-16, code page 936
  std::vector<bool> systemLacks = std::vector<bool>(kCodes, false);   // the system's GBK has no character there

  char16_t cp936(char16_t unit) const {
    const unsigned i = indexOf(unit);
    return i < kCodes ? cp936To[i] : 0;
  }
  char16_t system(char16_t unit) const {
    const unsigned i = indexOf(unit);
    return i < kCodes && !systemLacks[i] ? cp936To[i] : 0;
  }
};

// UTF-16 unit -> GBK code, in pages of 256 units made only where GBK has a
// character: about a hundred of the 256.
class ReverseTable {
 public:
  char16_t operator[](char16_t unit) const {
    const std::uint8_t page = m_pageOf[unit >> 8];
    return page ? m_pages[(page - 1u) * 256u + (unit & 0xFFu)] : 0;
  }
  // Room for `pages` pages, made at once rather than page by page.
  void reservePages(std::size_t pages) { m_pages.reserve(256u * pages); }
  void set(char16_t unit, char16_t code) {
    std::uint8_t& page = m_pageOf[unit >> 8];
    if (!page) {
      m_pages.resize(m_pages.size() + 256, 0);
      page = static_cast<std::uint8_t>(m_pages.size() / 256);
    }
    m_pages[(page - 1u) * 256u + (unit & 0xFFu)] = code;
  }

 private:
  std::array<std::uint8_t, 256> m_pageOf{};  // 1-based; 0 when the page has no character (at most 255 pages are made)
  std::vector<char16_t> m_pages;
};

// How many pages of 256 units the non-zero `units` fall in.
std::size_t pagesUsedBy(const std::vector<char16_t>& units) {
  std::array<bool, 256> used{};
  for (char16_t u : units) used[u >> 8] = used[u >> 8] || u != 0;
  return static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
}

// The way back, built at the first encoding: a start that only reads its
// files never needs it.
struct ReverseTables {
  ReverseTable systemFrom;
  ReverseTable cp936From;
};

Tables buildTables() {
  Tables t;
  SystemGbk system;
  t.available = system.available();
  auto put = [&t](unsigned code, char16_t systemUnit, char16_t cp936Unit) {
    const unsigned i = indexOf(static_cast<char16_t>(code));
    t.cp936To[i] = cp936Unit;
    t.systemLacks[i] = !systemUnit;
  };
  for (unsigned b = 0; b < 0x100; ++b) t.systemLacks[b] = true;
  for (unsigned u = 0; u < 0x80; ++u) put(u, static_cast<char16_t>(u), static_cast<char16_t>(u));
  const char euro = static_cast<char>(0x80);
  const char16_t systemEuro = system.toUtf16(&euro, 1);
  put(0x80, systemEuro, systemEuro ? systemEuro : u'\u20AC');
  put(0xFF, 0, u'\uF8F5');
  // Every two-byte code at once.
  std::vector<char> pairs;
  pairs.reserve(2 * kCodes);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      if (isGbkTrail(static_cast<unsigned char>(trail))) pairs.insert(pairs.end(), {static_cast<char>(lead), static_cast<char>(trail)});
  std::vector<char16_t> systemUnits(pairs.size() / 2);
  system.pairsToUtf16(pairs.data(), systemUnits.size(), systemUnits.data());
  for (std::size_t p = 0; p < systemUnits.size(); ++p) {
    const unsigned lead = static_cast<unsigned char>(pairs[2 * p]), trail = static_cast<unsigned char>(pairs[2 * p + 1]);
    const char16_t systemUnit = systemUnits[p];
    char16_t u = systemUnit;
    if (!u) {
      if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1)
        u = static_cast<char16_t>(0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1));
      else if (lead >= 0xF8 && trail >= 0xA1)
        u = static_cast<char16_t>(0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1));
      else if (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0)
        u = static_cast<char16_t>(0xE4C6 + (lead - 0xA1) * 96 + (trail < 0x80 ? trail - 0x40 : trail - 0x41));
    }
    put((lead << 8) | trail, systemUnit, u);
  }
  // The rest of the double-byte area that code page 936 assigns: the codes
  // GBK leaves empty among its symbols and at the end, in code order, to
  // U+E766..U+E864.
  static const std::pair<char16_t, char16_t> kRest[] = {
      {0xA2AB, 0xA2B0}, {0xA2E3, 0xA2E4}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE}, {0xA4F4, 0xA4FE}, {0xA5F7, 0xA5FE},
      {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF}, {0xA6EC, 0xA6ED}, {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0},
      {0xA7F2, 0xA7FE}, {0xA896, 0xA8A0}, {0xA8BC, 0xA8BC}, {0xA8BF, 0xA8BF}, {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE},
      {0xA958, 0xA958}, {0xA95B, 0xA95B}, {0xA95D, 0xA95F}, {0xA989, 0xA995}, {0xA997, 0xA9A3}, {0xA9F0, 0xA9FE},
      {0xD7FA, 0xD7FE}, {0xFE50, 0xFE7E}, {0xFE80, 0xFEA0}};
  char16_t next = 0xE766;
  for (const auto& [first, last] : kRest)
    for (unsigned g = first; g <= last; ++g, ++next) {
      char16_t& u = t.cp936To[indexOf(static_cast<char16_t>(g))];
      if (!u) u = next;
    }
  return t;
}

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

const ReverseTables& reverseTables() {
  static const ReverseTables r = [] {
    ReverseTables out;
    const Tables& t = tables();
    // The system's characters are a part of code page 936's: its pages are enough for both.
    const std::size_t pages = pagesUsedBy(t.cp936To);
    out.cp936From.reservePages(pages);
    out.systemFrom.reservePages(pages);
    // Downwards, so the lowest GBK code of a character wins.
    for (unsigned i = kCodes; i-- > 0;) {
      const char16_t u = t.cp936To[i];
      if (!u) continue;
      out.cp936From.set(u, unitAt(i));
      if (!t.systemLacks[i]) out.systemFrom.set(u, unitAt(i));
    }
    return out;
  }();
  return r;
}

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendUtf16(char32_t cp, std::u16string& out) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

bool isGbkLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isGbkTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

void appendGbkUnits(std::string_view bytes, std::u16string& out) {
  // Written through a pointer: files of tens of megabytes pass through here.
  const size_t base = out.size();
  out.resize(base + bytes.size());
  char16_t* dst = out.data() + base;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char b = *p++;
    if (!isGbkLead(b)) {
      *dst++ = b;
    } else if (p < end && isGbkTrail(*p)) {
      *dst++ = static_cast<char16_t>((b << 8) | *p++);
    } else {
      *dst++ = u'?';
    }
  }
  out.resize(static_cast<size_t>(dst - out.data()));
}

void appendGbkBytes(char16_t gbkUnit, std::string& out) {
  if (gbkUnit > 0xFF) out.push_back(static_cast<char>(gbkUnit >> 8));
  out.push_back(static_cast<char>(gbkUnit & 0xFF));
}

char16_t cp936ToUtf16(char16_t gbkUnit) { return tables().cp936(gbkUnit); }

char16_t utf16ToCp936(char16_t unit) { return unit < 0x80 ? unit : reverseTables().cp936From[unit]; }

bool gbkAvailable() { return tables().available; }

std::u16string decodeGbk(std::string_view bytes) {
  const Tables& t = tables();
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char16_t u = 0;
    size_t len = 1;
    if (b < 0x80) {
      u = b;
    } else if (isGbkLead(b)) {
      if (i + 1 < bytes.size() && isGbkTrail(static_cast<unsigned char>(bytes[i + 1]))) {
        u = t.system(static_cast<char16_t>((b << 8) | static_cast<unsigned char>(bytes[i + 1])));
        len = 2;
      }
    } else {
      u = t.system(b);
    }
    if (!u && b != 0) {
      u = kReplacement;
      len = 1;
    }
    out.push_back(u);
    i += len;
  }
  return out;
}

std::string encodeGbk(std::u16string_view text) {
  const ReverseTables& t = reverseTables();
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (isHighSurrogate(u)) {
      out.push_back('?');
      if (i + 1 < text.size()) ++i;
    } else if (const char16_t g = t.systemFrom[u]) {
      appendGbkBytes(g, out);
    } else {
      out.push_back('?');
    }
  }
  return out;
}

char32_t readUtf8(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (s.size() - pos <= static_cast<std::size_t>(extra)) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void appendUtf8AsUtf16(std::string_view s, std::u16string& out) {
  for (std::size_t i = 0; i < s.size();) appendUtf16(readUtf8(s, i), out);
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendUtf16AsUtf8(std::u16string_view t, std::string& out) {
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t cp = t[i];
    if (isHighSurrogate(cp) && i + 1 < t.size() && isLowSurrogate(t[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (isHighSurrogate(cp) || isLowSurrogate(cp)) {
      cp = kReplacement;
    }
    appendUtf8(cp, out);
  }
}

void appendUtf16FromBytes(std::string_view bytes, bool bigEndian, std::u16string& out) {
  out.reserve(out.size() + bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? ((a << 8) | b) : (a | (b << 8))));
  }
}

void appendUtf16AsBytes(std::u16string_view t, bool bigEndian, std::string& out) {
  out.reserve(out.size() + t.size() * 2);
  for (char16_t u : t) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
}

}  // namespace text_codec

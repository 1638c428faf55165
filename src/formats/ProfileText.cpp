#include "formats/ProfileText.h"

#include <algorithm>
#include <vector>

#include "platform/text/TextCodec.h"

// Here a "unit" plays the part of the wide character. In a GBK file a unit is
// one GBK character (a single byte, or lead byte << 8 | trail byte), so GBK
// bytes need no table at all; in a file with a byte-order mark a unit is a
// UTF-16 code unit.
namespace {

using Unit = char16_t;
using Text = std::u16string;
using TextView = std::u16string_view;

using Encoding = ProfileText::Encoding;
using profile::OptText;

using text_codec::appendGbkBytes;
using text_codec::appendGbkUnits;

// Letter case, as the case-insensitive comparison of names sees it: ASCII plus
// the cased letters GBK holds (full-width Latin, Greek, Cyrillic, Roman numerals).
Unit foldGbk(Unit u) {
  if (u >= 'a' && u <= 'z') return static_cast<Unit>(u - 0x20);
  if (u >= 0xA3E1 && u <= 0xA3FA) return static_cast<Unit>(u - 0x20);
  if (u >= 0xA6C1 && u <= 0xA6D8) return static_cast<Unit>(u - 0x20);
  if (u >= 0xA7D1 && u <= 0xA7F1) return static_cast<Unit>(u - 0x30);
  if (u >= 0xA2A1 && u <= 0xA2AA) return static_cast<Unit>(u + 0x50);
  return u;
}

Unit foldUnicode(Unit u) {
  if (u >= 'a' && u <= 'z') return static_cast<Unit>(u - 0x20);
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<Unit>(u - 0x20);
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return static_cast<Unit>(u - 0x20);
  if (u >= 0x430 && u <= 0x44F) return static_cast<Unit>(u - 0x20);
  if (u >= 0x450 && u <= 0x45F) return static_cast<Unit>(u - 0x50);
  if (u >= 0x2170 && u <= 0x217F) return static_cast<Unit>(u - 0x10);
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<Unit>(u - 0x20);
  return u;
}

// Blanks as the profile functions strip them: ASCII white space and Ctrl-Z
// (an old end-of-file mark). The ideographic space is kept.
bool isBlank(Unit u) { return (u >= 0x09 && u <= 0x0D) || u == 0x1A || u == 0x20; }

TextView trimLeft(TextView t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  return t;
}
TextView trimRight(TextView t) {
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  return t;
}
TextView trim(TextView t) { return trimRight(trimLeft(t)); }

// Names and values are C strings once parsed: a NUL ends them.
TextView cutAtNul(TextView t) {
  const size_t n = t.find(u'\0');
  return n == TextView::npos ? t : t.substr(0, n);
}

std::string cutAtNul(std::string_view s) {
  const size_t n = s.find('\0');
  return std::string(n == std::string_view::npos ? s : s.substr(0, n));
}

// How the text of one file is turned into units and back.
class Codec {
 public:
  explicit Codec(Encoding enc = Encoding::Gbk) : m_encoding(enc) {}
  Encoding encoding() const { return m_encoding; }

  // A GBK argument in this file's units.
  Text fromArgument(std::string_view gbk) const {
    Text units;
    appendGbkUnits(gbk, units);
    if (m_encoding == Encoding::Gbk) return units;
    for (Unit& u : units) {
      const Unit w = text_codec::cp936ToUtf16(u);
      u = w ? w : text_codec::kReplacement;
    }
    return units;
  }

  // One unit as GBK bytes of a result.
  void appendResultBytes(Unit u, std::string& out) const {
    if (m_encoding == Encoding::Gbk) return appendGbkBytes(u, out);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      return;
    }
    const Unit g = text_codec::utf16ToCp936(u);
    if (g)
      appendGbkBytes(g, out);
    else
      out.push_back('?');
  }

  bool sameName(TextView a, TextView b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      if (m_encoding == Encoding::Gbk ? foldGbk(a[i]) != foldGbk(b[i]) : foldUnicode(a[i]) != foldUnicode(b[i]))
        return false;
    }
    return true;
  }

 private:
  Encoding m_encoding;
};

// The text as the parser sees it.
struct Source {
  Encoding encoding;
  std::string_view raw;  // GBK files
  TextView decoded;      // files with a byte-order mark
};

// ---------------------------------------------------------------- parsing

struct Entry {
  bool isSection = false;
  TextView name;
  bool hasValue = false;  // a line without '=' is a key without value
  TextView value;
};

// Classifies one line (without its line end); false for a blank line.
bool parseLine(TextView line, Entry& e) {
  line = trim(line);
  if (line.empty()) return false;
  if (line.front() == u'[') {
    const size_t close = line.rfind(u']');
    if (close != TextView::npos && close > 0) {
      e.isSection = true;
      // Cut at the NUL, then trim again: the name must read back the same once written without the NUL.
      e.name = trimRight(cutAtNul(trim(line.substr(1, close - 1))));
      e.hasValue = false;
      e.value = {};
      return true;
    }
  }
  e.isSection = false;
  const size_t eq = line.find(u'=');
  if (eq == TextView::npos) {
    e.name = trimRight(cutAtNul(line));
    e.hasValue = false;
    e.value = {};
  } else {
    e.name = trimRight(cutAtNul(trimRight(line.substr(0, eq))));
    e.hasValue = true;
    e.value = trimRight(cutAtNul(trimLeft(line.substr(eq + 1))));
  }
  return true;
}

// Calls fn(const Entry&) for every section header and key line in file order
// until fn returns false. Lines end at any run of CR and LF.
// `keysWanted` is read before each line: while it is false only section
// headers can matter, so other lines of a GBK file are passed over without
// being decoded (a large file is scanned once per key read).
template <class Fn>
void forEachEntry(const Source& f, Fn&& fn, const bool& keysWanted) {
  Entry e;
  auto isEnd = [](auto c) { return c == '\r' || c == '\n'; };
  if (f.encoding == Encoding::Gbk) {
    const std::string_view s = f.raw;
    Text line;
    size_t i = 0;
    while (i < s.size()) {
      size_t end = i;
      while (end < s.size() && !isEnd(s[end])) ++end;
      if (!keysWanted) {
        // Blanks are single ASCII bytes, so a '[' after them cannot be the
        // second byte of a GBK pair.
        size_t k = i;
        while (k < end && isBlank(static_cast<unsigned char>(s[k]))) ++k;
        if (k == end || s[k] != '[') {
          while (end < s.size() && isEnd(s[end])) ++end;
          i = end;
          continue;
        }
      }
      line.clear();
      appendGbkUnits(s.substr(i, end - i), line);
      while (end < s.size() && isEnd(s[end])) ++end;
      i = end;
      if (parseLine(line, e) && !fn(static_cast<const Entry&>(e))) return;
    }
  } else {
    const TextView s = f.decoded;
    size_t i = 0;
    while (i < s.size()) {
      size_t end = i;
      while (end < s.size() && !isEnd(s[end])) ++end;
      const TextView line = s.substr(i, end - i);
      while (end < s.size() && isEnd(s[end])) ++end;
      i = end;
      if (parseLine(line, e) && !fn(static_cast<const Entry&>(e))) return;
    }
  }
}

template <class Fn>
void forEachEntry(const Source& f, Fn&& fn) {
  static const bool always = true;
  forEachEntry(f, std::forward<Fn>(fn), always);
}

// ---------------------------------------------------------------- reading

// The three text arguments as C strings; `text` is the default of a read and
// the value of a write.
struct Args {
  std::optional<std::string> section, key, text;
};

Args toArgs(OptText section, OptText key, OptText text) {
  Args a;
  if (section) a.section = cutAtNul(*section);
  if (key) a.key = cutAtNul(*key);
  if (text) a.text = cutAtNul(*text);
  return a;
}

// Copies a value or default into a buffer of `len` units, dropping one pair
// of matching quotes around it. The closing quote is removed only when the
// whole value fitted, and then the last copied unit goes instead.
Text copyEntry(TextView v, std::uint64_t len, bool stripQuotes) {
  Unit quote = 0;
  if (stripQuotes && v.size() >= 2 && (v.front() == u'\'' || v.front() == u'"') && v.back() == v.front()) {
    quote = v.front();
    v.remove_prefix(1);
  }
  Text out(v.substr(0, static_cast<size_t>(std::min<std::uint64_t>(v.size(), len - 1))));
  if (quote && len >= v.size() && !out.empty()) out.pop_back();
  return out;
}

// The value of `key` in the first section named `section` (both trimmed).
std::optional<Text> findValue(const Source& f, const Codec& codec, TextView section, TextView key) {
  section = trim(section);
  key = trim(key);
  bool inMatch = codec.sameName(TextView(), section);  // lines before any header
  bool matchedOnce = inMatch;
  std::optional<Text> result;
  forEachEntry(
      f,
      [&](const Entry& e) {
        if (e.isSection) {
          if (matchedOnce) return false;  // only the first matching section counts
          inMatch = matchedOnce = codec.sameName(e.name, section);
          return true;
        }
        if (inMatch && codec.sameName(e.name, key)) {
          if (e.hasValue) result = Text(e.value);
          return false;
        }
        return true;
      },
      inMatch);
  return result;
}

// The key list of the first section named exactly `section`, laid out as in a
// buffer of `len` units: each name with a NUL; a name that does not fit is cut
// and the list ends. Returns the count; `out` holds at least that many units.
std::uint64_t listKeys(const Source& f, const Codec& codec, TextView section, std::uint64_t len, Text& out) {
  bool inMatch = codec.sameName(TextView(), section);
  bool matchedOnce = inMatch;
  const std::uint64_t oldLen = len;
  auto take = [&](const Entry& e) {
    if (len <= 2) return false;
    if (e.name.empty() && !e.hasValue) return true;
    if (!e.name.empty() && e.name.front() == u';') return true;  // comment
    if (!e.hasValue) return true;
    const TextView name = e.name.substr(0, static_cast<size_t>(std::min<std::uint64_t>(e.name.size(), len - 2)));
    out.append(name);
    out.push_back(u'\0');
    len -= name.size() + 1;
    return len >= 2;
  };
  forEachEntry(f, [&](const Entry& e) {
    if (e.isSection) {
      if (matchedOnce) return false;
      inMatch = matchedOnce = codec.sameName(e.name, section);
      return true;
    }
    return inMatch ? take(e) : true;
  });
  if (len <= 1) return oldLen >= 2 ? oldLen - 2 : 0;
  return oldLen - len;
}

// All section names (not the unnamed part before the first header), each with
// a NUL, for a buffer of `len` units; a name that does not fit ends the list.
std::uint64_t listSections(const Source& f, std::uint64_t len, Text& out) {
  if (len <= 1) return 0;
  std::uint64_t bufLen = len - 1;
  bool cut = false;
  forEachEntry(f, [&](const Entry& e) {
    if (!e.isSection || e.name.empty()) return true;
    const std::uint64_t tmpLen = e.name.size() + 1;
    if (tmpLen >= bufLen) {
      out.append(e.name.substr(0, static_cast<size_t>(bufLen - 1)));
      out.push_back(u'\0');
      cut = true;
      return false;
    }
    out.append(e.name);
    out.push_back(u'\0');
    bufLen -= tmpLen;
    return true;
  });
  return cut ? len - 2 : out.size();
}

// The units of a result as GBK bytes that fit `limit`; a character that does
// not fit whole is left out (never half of it).
std::string toResultBytes(const Codec& codec, TextView units, std::uint64_t limit) {
  std::string out;
  std::string one;
  for (Unit u : units) {
    one.clear();
    codec.appendResultBytes(u, one);
    if (out.size() + one.size() > limit) break;
    out += one;
  }
  return out;
}

// ---------------------------------------------------------------- writing

struct KeyLine {
  Text name;
  bool hasValue = false;
  Text value;
};

struct Section {
  Text name;
  std::vector<KeyLine> keys;
};

std::vector<Section> loadModel(const Source& f) {
  std::vector<Section> sections(1);  // the unnamed part before the first header
  forEachEntry(f, [&](const Entry& e) {
    if (e.isSection)
      sections.push_back(Section{Text(e.name), {}});
    else
      sections.back().keys.push_back(KeyLine{Text(e.name), e.hasValue, Text(e.value)});
    return true;
  });
  return sections;
}

// The file as the profile functions write it: "[name]" headers (none for the
// unnamed part), "name=value" or a bare name per key, CR LF after each line,
// no blank lines, in the encoding the file had.
std::string serialize(const std::vector<Section>& sections, Encoding enc) {
  std::string out;
  Text text;  // files with a byte-order mark are built as units first
  auto put = [&](TextView t) {
    if (enc == Encoding::Gbk) {
      const size_t base = out.size();
      out.resize(base + t.size() * 2);
      char* dst = out.data() + base;
      for (Unit u : t) {
        if (u > 0xFF) *dst++ = static_cast<char>(u >> 8);
        *dst++ = static_cast<char>(u & 0xFF);
      }
      out.resize(static_cast<size_t>(dst - out.data()));
    } else {
      text.append(t);
    }
  };
  for (const Section& s : sections) {
    if (!s.name.empty()) {
      put(u"[");
      put(s.name);
      put(u"]\r\n");
    }
    for (const KeyLine& k : s.keys) {
      put(k.name);
      if (k.hasValue) {
        put(u"=");
        put(k.value);
      }
      put(u"\r\n");
    }
  }
  switch (enc) {
    case Encoding::Gbk:
      break;
    case Encoding::Utf8:
      out = "\xEF\xBB\xBF";
      text_codec::appendUtf16AsUtf8(text, out);
      break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      out = enc == Encoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
      text_codec::appendUtf16AsBytes(text, enc == Encoding::Utf16Be, out);
      break;
  }
  return out;
}

}  // namespace

ProfileText::ProfileText(std::string bytes) {
  auto starts = [&](std::string_view bom) { return bytes.size() >= bom.size() && bytes.compare(0, bom.size(), bom) == 0; };
  if (starts("\xEF\xBB\xBF")) {
    m_encoding = Encoding::Utf8;
    text_codec::appendUtf8AsUtf16(std::string_view(bytes).substr(3), m_units);
  } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    m_encoding = bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
    text_codec::appendUtf16FromBytes(std::string_view(bytes).substr(2), m_encoding == Encoding::Utf16Be, m_units);
  } else {
    m_gbk = std::move(bytes);
  }
}

ProfileText ProfileText::unreadable() {
  ProfileText t;
  t.m_unreadable = true;
  return t;
}

profile::GetResult ProfileText::get(OptText sectionArg, OptText keyArg, OptText defArg, std::uint32_t size) const {
  profile::GetResult result;
  if (size == 0) return result;
  const Args args = toArgs(sectionArg, keyArg, defArg);
  const Source f{m_encoding, m_gbk, m_units};
  const Codec codec(m_encoding);

  // The default loses its trailing spaces (only ' '), never its first character.
  std::optional<Text> def;
  if (args.text) {
    def = codec.fromArgument(*args.text);
    size_t end = def->size();
    while (end > 1 && (*def)[end - 1] == u' ') --end;
    def->resize(end);
  }
  const TextView defOrEmpty = def ? TextView(*def) : TextView();

  Text units;
  std::uint64_t count = 0;
  if (m_unreadable) {
    units = Text(defOrEmpty.substr(0, std::min<size_t>(defOrEmpty.size(), size - 1)));
    count = units.size();
  } else if (!args.section) {
    count = listSections(f, size, units);
  } else if (args.key) {
    const std::optional<Text> value = findValue(f, codec, codec.fromArgument(*args.section), codec.fromArgument(*args.key));
    units = copyEntry(value ? TextView(*value) : defOrEmpty, size, true);
    count = units.size();
  } else {
    count = listKeys(f, codec, codec.fromArgument(*args.section), size, units);
    if (units.empty() || units.front() == u'\0') {
      units = copyEntry(defOrEmpty, size, true);
      count = units.size();
    }
  }
  count = std::min<std::uint64_t>(count, units.size());
  result.bytes = toResultBytes(codec, TextView(units).substr(0, static_cast<size_t>(count)), size - 1);
  result.ret = static_cast<std::uint32_t>(result.bytes.size());
  return result;
}

std::optional<std::string> ProfileText::refusal(OptText section, OptText key, OptText value) {
  if (!section) return "no section given";
  const Args args = toArgs(section, key, value);
  // Windows writes a line break as it is, which would add keys or sections
  // to the file; such a write is refused instead.
  for (const auto& part : {args.section, args.key, args.text})
    if (part && part->find_first_of("\r\n") != std::string_view::npos) return "a name or value holds a line break";
  return std::nullopt;
}

std::optional<std::string> ProfileText::put(OptText sectionArg, OptText keyArg, OptText valueArg) const {
  if (m_unreadable || refusal(sectionArg, keyArg, valueArg)) return std::nullopt;
  const Args args = toArgs(sectionArg, keyArg, valueArg);
  const Source f{m_encoding, m_gbk, m_units};
  const Codec codec(m_encoding);
  std::vector<Section> sections = loadModel(f);
  const Text sectionName = codec.fromArgument(*args.section);
  bool changed = false;

  if (!args.key) {
    // Delete the first section of that exact name.
    for (auto it = sections.begin(); it != sections.end(); ++it) {
      if (codec.sameName(it->name, sectionName)) {
        sections.erase(it);
        changed = true;
        break;
      }
    }
  } else if (!args.text) {
    // Delete the first key of that exact name, in any section of that name.
    const Text keyName = codec.fromArgument(*args.key);
    for (Section& s : sections) {
      if (!codec.sameName(s.name, sectionName)) continue;
      auto it = std::find_if(s.keys.begin(), s.keys.end(), [&](const KeyLine& k) { return codec.sameName(k.name, keyName); });
      if (it != s.keys.end()) {
        s.keys.erase(it);
        changed = true;
        break;
      }
    }
  } else {
    const TextView wantSection = trim(sectionName);
    const Text keyText = codec.fromArgument(*args.key);
    const TextView wantKey = trim(keyText);
    const Text valueText = codec.fromArgument(*args.text);
    const TextView value = trimLeft(valueText);

    auto sec = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return codec.sameName(s.name, wantSection); });
    KeyLine* target = nullptr;
    if (sec == sections.end()) {
      // A new section keeps the trailing blanks of the name given.
      sections.push_back(Section{Text(trimLeft(sectionName)), {}});
      sec = sections.end() - 1;
    } else {
      auto k = std::find_if(sec->keys.begin(), sec->keys.end(), [&](const KeyLine& kl) { return codec.sameName(kl.name, wantKey); });
      if (k != sec->keys.end()) target = &*k;
    }
    if (!target) {
      sec->keys.push_back(KeyLine{Text(wantKey), false, {}});
      target = &sec->keys.back();
    }
    if (!target->hasValue || target->value != value) {
      target->hasValue = true;
      target->value = Text(value);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return serialize(sections, m_encoding);
}

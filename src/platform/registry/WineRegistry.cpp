#include "platform/registry/WineRegistry.h"

#include <utility>

#include "platform/text/TextCodec.h"

namespace registry {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::uint32_t kReplacement = text_codec::kReplacement;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = foldAscii(c);
  return out;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (foldAscii(s[i]) != foldAscii(prefix[i])) return false;
  return true;
}

std::string_view trimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return s.substr(i);
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The file's lines, without their "\n" or "\r\n".
class Lines {
 public:
  explicit Lines(std::string_view text) : m_text(text) {}
  bool next(std::string_view& line) {
    if (m_pos >= m_text.size()) return false;
    std::size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) end = m_text.size();
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

// Collects UTF-16 code units and code points as UTF-8. Wine writes characters
// beyond ASCII as UTF-16 units, so a pair of escapes can form one character;
// a surrogate without its partner becomes U+FFFD.
class TextBuilder {
 public:
  void unit(std::uint32_t u) {
    if (u >= 0xD800 && u <= 0xDBFF) {
      flushHigh();
      m_high = u;
      return;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) {
      if (m_high != 0) {
        const std::uint32_t cp = 0x10000 + ((m_high - 0xD800) << 10) + (u - 0xDC00);
        m_high = 0;
        emit(cp);
      } else {
        emit(kReplacement);
      }
      return;
    }
    flushHigh();
    emit(u);
  }

  void codePoint(std::uint32_t cp) {
    if (cp <= 0xFFFF) {
      unit(cp);
      return;
    }
    flushHigh();
    emit(cp <= 0x10FFFF ? cp : kReplacement);
  }

  std::string take() {
    flushHigh();
    return std::move(m_out);
  }

 private:
  void flushHigh() {
    if (m_high != 0) emit(kReplacement);
    m_high = 0;
  }

  void emit(std::uint32_t cp) { text_codec::appendUtf8(cp, m_out); }

  std::string m_out;
  std::uint32_t m_high = 0;
};

// Wine's escaped text from `pos` up to the unescaped `endChar`, which must
// come before the line ends; leaves `pos` just after it. Escapes: \a \b \e
// \f \n \r \t \v, \x with up to four hex digits (a UTF-16 unit), \x{...} (a
// code point), up to three octal digits (\0 is NUL); any other escaped
// character stands for itself (\\, \", \]).
bool readEscaped(std::string_view line, std::size_t& pos, char endChar, std::string& out) {
  TextBuilder text;
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == endChar) {
      ++pos;
      out = text.take();
      return true;
    }
    if (c == '\\') {
      ++pos;
      if (pos >= line.size()) return false;
      const char e = line[pos];
      std::uint32_t simple = 0;
      switch (e) {
        case 'a': simple = 7; break;
        case 'b': simple = 8; break;
        case 'e': simple = 27; break;
        case 'f': simple = 12; break;
        case 'n': simple = 10; break;
        case 'r': simple = 13; break;
        case 't': simple = 9; break;
        case 'v': simple = 11; break;
        default: break;
      }
      if (simple != 0) {
        text.unit(simple);
        ++pos;
        continue;
      }
      if (e == 'x') {
        ++pos;
        if (pos < line.size() && line[pos] == '{') {
          std::size_t q = pos + 1;
          std::uint32_t v = 0;
          int n = 0;
          while (q < line.size() && n < 6 && hexDigit(line[q]) >= 0) v = v * 16 + hexDigit(line[q++]), ++n;
          if (n > 0 && q < line.size() && line[q] == '}') {
            pos = q + 1;
            text.codePoint(v);
            continue;
          }
        }
        std::uint32_t v = 0;
        int n = 0;
        while (pos < line.size() && n < 4 && hexDigit(line[pos]) >= 0) v = v * 16 + hexDigit(line[pos++]), ++n;
        text.unit(n == 0 ? 'x' : v);
        continue;
      }
      if (e >= '0' && e <= '7') {
        std::uint32_t v = 0;
        int n = 0;
        while (pos < line.size() && n < 3 && line[pos] >= '0' && line[pos] <= '7') v = v * 8 + (line[pos++] - '0'), ++n;
        text.unit(v);
        continue;
      }
      // Any other escaped character is taken as it is, below.
    }
    if (static_cast<unsigned char>(line[pos]) < 0x80) {
      text.unit(static_cast<unsigned char>(line[pos]));
      ++pos;
    } else {
      text.codePoint(text_codec::readUtf8(line, pos));
    }
  }
  return false;
}

// Case-folded path with single separators: "SOFTWARE\\\\Tencent\\" → "software\\tencent".
std::string normalizePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '\\') ++i;
    if (i >= path.size()) break;
    if (!out.empty()) out.push_back('\\');
    while (i < path.size() && path[i] != '\\') out.push_back(foldAscii(path[i++]));
  }
  return out;
}

ValueType typeOf(std::uint32_t regType) {
  switch (regType) {
    case 1: return ValueType::String;
    case 2: return ValueType::ExpandString;
    case 3: return ValueType::Binary;
    case 4: return ValueType::Dword;
    case 7: return ValueType::MultiString;
    default: return ValueType::Other;
  }
}

bool isTextType(ValueType t) {
  return t == ValueType::String || t == ValueType::ExpandString || t == ValueType::MultiString;
}

// "N)" with N in hex, 1 to 8 digits; leaves `pos` after the parenthesis.
bool readTypeNumber(std::string_view d, std::size_t& pos, std::uint32_t& regType) {
  std::uint32_t v = 0;
  int n = 0;
  while (pos < d.size() && hexDigit(d[pos]) >= 0) {
    if (++n > 8) return false;
    v = v * 16 + static_cast<std::uint32_t>(hexDigit(d[pos++]));
  }
  if (n == 0 || pos >= d.size() || d[pos] != ')') return false;
  ++pos;
  regType = v;
  return true;
}

// Comma-separated hex bytes; a line ending in "\" goes on in the next line.
bool readHexBytes(std::string_view d, Lines& lines, std::vector<std::uint8_t>& out) {
  for (;;) {
    std::size_t p = 0;
    while (p < d.size() && hexDigit(d[p]) >= 0) {
      std::uint32_t v = 0;
      while (p < d.size() && hexDigit(d[p]) >= 0) {
        v = v * 16 + static_cast<std::uint32_t>(hexDigit(d[p++]));
        if (v > 0xFF) return false;
      }
      out.push_back(static_cast<std::uint8_t>(v));
      while (p < d.size() && isSpace(d[p])) ++p;
      if (p < d.size() && d[p] == ',') ++p;
      while (p < d.size() && isSpace(d[p])) ++p;
    }
    if (p >= d.size()) return true;
    if (d[p] != '\\') return false;
    std::string_view next;
    if (!lines.next(next)) return false;
    d = trimLeft(next);
  }
}

void fillFromBytes(Value& v) {
  if (isTextType(v.type)) {
    TextBuilder text;
    std::size_t units = v.bytes.size() / 2;
    // The stored terminator is not part of the text.
    if (units > 0 && v.bytes[2 * units - 2] == 0 && v.bytes[2 * units - 1] == 0) --units;
    for (std::size_t i = 0; i < units; ++i)
      text.unit(static_cast<std::uint32_t>(v.bytes[2 * i]) | (static_cast<std::uint32_t>(v.bytes[2 * i + 1]) << 8));
    v.utf8 = text.take();
  } else if (v.type == ValueType::Dword && v.bytes.size() == 4) {
    v.dword = static_cast<std::uint32_t>(v.bytes[0]) | (static_cast<std::uint32_t>(v.bytes[1]) << 8) |
              (static_cast<std::uint32_t>(v.bytes[2]) << 16) | (static_cast<std::uint32_t>(v.bytes[3]) << 24);
  }
}

// The data after "=": "text", str(N):"text", dword:N, hex:..., hex(N):...
bool readData(std::string_view d, Lines& lines, Value& v) {
  std::size_t pos = 0;
  if (!d.empty() && d[0] == '"') {
    pos = 1;
    if (!readEscaped(d, pos, '"', v.utf8)) return false;
    v.regType = 1;
    v.type = ValueType::String;
    return true;
  }
  if (startsWithNoCase(d, "str(")) {
    pos = 4;
    if (!readTypeNumber(d, pos, v.regType)) return false;
    if (pos + 1 >= d.size() || d[pos] != ':' || d[pos + 1] != '"') return false;
    pos += 2;
    std::string text;
    if (!readEscaped(d, pos, '"', text)) return false;
    v.type = typeOf(v.regType);
    if (isTextType(v.type)) v.utf8 = std::move(text);
    return true;
  }
  if (startsWithNoCase(d, "dword:")) {
    const std::string_view n = trimLeft(d.substr(6));
    std::uint32_t value = 0;
    std::size_t i = 0;
    while (i < n.size() && hexDigit(n[i]) >= 0) {
      if (i == 8) return false;
      value = value * 16 + static_cast<std::uint32_t>(hexDigit(n[i++]));
    }
    if (i == 0 || (i < n.size() && !isSpace(n[i]))) return false;
    v.regType = 4;
    v.type = ValueType::Dword;
    v.dword = value;
    return true;
  }
  if (startsWithNoCase(d, "hex:")) {
    v.regType = 3;
    pos = 4;
  } else if (startsWithNoCase(d, "hex(")) {
    pos = 4;
    if (!readTypeNumber(d, pos, v.regType)) return false;
    if (pos >= d.size() || d[pos] != ':') return false;
    ++pos;
  } else {
    return false;
  }
  v.type = typeOf(v.regType);
  if (!readHexBytes(trimLeft(d.substr(pos)), lines, v.bytes)) return false;
  fillFromBytes(v);
  return true;
}

struct KeyResult {
  bool keyFound = false;
  std::optional<Value> value;
};

struct Scan {
  bool validHeader = false;
  bool win64 = false;
  std::vector<KeyResult> keys;
};

// One pass over the file, looking for `valueName` in each of `keyPaths`
// (normalized). Malformed lines are skipped; a key line that cannot be read
// ends the key before it, so its values are not taken for another key's.
Scan scan(std::string_view text, const std::vector<std::string>& keyPaths, std::string_view valueName) {
  Scan result;
  result.keys.resize(keyPaths.size());
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  Lines lines(text);
  std::string_view line;
  if (!lines.next(line) || trimRight(line) != kHeader) return result;
  result.validHeader = true;

  const std::string wantedName = folded(valueName);
  long current = -1;
  while (lines.next(line)) {
    line = trimLeft(line);
    if (line.empty()) continue;
    switch (line[0]) {
      case '[': {
        current = -1;
        std::size_t pos = 1;
        std::string name;
        if (!readEscaped(line, pos, ']', name)) break;
        const std::string path = normalizePath(name);
        for (std::size_t i = 0; i < keyPaths.size(); ++i) {
          if (path == keyPaths[i]) {
            current = static_cast<long>(i);
            result.keys[i].keyFound = true;
          }
        }
        break;
      }
      case '#':
        if (line.substr(0, 6) == "#arch=") result.win64 = trimRight(line.substr(6)) == "win64";
        break;
      case '@':
      case '"': {
        if (current < 0) break;
        std::size_t pos = 1;
        std::string name;
        if (line[0] == '"' && !readEscaped(line, pos, '"', name)) break;
        while (pos < line.size() && isSpace(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=') break;
        ++pos;
        if (folded(name) != wantedName) break;
        Value value;
        if (readData(trimLeft(line.substr(pos)), lines, value)) result.keys[current].value = std::move(value);
        break;
      }
      default:
        break;
    }
  }
  return result;
}

}  // namespace

std::optional<Value> findValue(std::string_view systemRegText, std::string_view subkey, std::string_view valueName) {
  Scan s = scan(systemRegText, {normalizePath(subkey)}, valueName);
  return std::move(s.keys[0].value);
}

bool isWin64Prefix(std::string_view systemRegText) { return scan(systemRegText, {}, {}).win64; }

std::optional<std::string> queryString32(std::string_view systemRegText, std::string_view subkey,
                                         std::string_view valueName) {
  std::vector<std::string> paths{normalizePath(subkey)};
  const std::string& plain = paths[0];
  constexpr std::string_view software = "software";
  const bool belowSoftware =
      plain.substr(0, software.size()) == software && (plain.size() == software.size() || plain[software.size()] == '\\');
  constexpr std::string_view redirected = "software\\wow6432node";
  const bool alreadyRedirected = plain.substr(0, redirected.size()) == redirected &&
                                 (plain.size() == redirected.size() || plain[redirected.size()] == '\\');
  if (belowSoftware && !alreadyRedirected) paths.push_back(std::string(redirected) + plain.substr(software.size()));

  Scan s = scan(systemRegText, paths, valueName);
  const KeyResult* chosen = &s.keys[0];
  if (s.win64 && paths.size() > 1 && s.keys[1].keyFound) chosen = &s.keys[1];
  if (!chosen->value || chosen->value->type != ValueType::String) return std::nullopt;
  const std::string& text = chosen->value->utf8;
  return text.substr(0, text.find('\0'));
}

}  // namespace registry

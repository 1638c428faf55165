/*
 * A recursive-descent JSON reader over a string_view. Parser keeps a read position and an `ok`
 * flag that any error clears, and each method advances the position past what it consumed. parse()
 * reads one value from the start and reports the flag. Value::operator[] gives a shared null for
 * missing members, so lookups can chain.
 */
#include "support/MiniJson.h"

#include <cstdlib>

namespace mini_json {

namespace {

struct Parser {
  std::string_view s;
  std::size_t i = 0;
  bool ok = true;

  // Only JSON's four whitespace characters are skipped.
  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool take(char c) {
    blanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Does not skip blanks; value() skips them before it calls this.
  bool word(std::string_view w) {
    if (s.substr(i, w.size()) != w) return false;
    i += w.size();
    return true;
  }
  // Encodes a code point as UTF-8, e.g. 0xE9 becomes 0xC3 0xA9.
  static void utf8(unsigned cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Fewer than four characters left clears `ok` and returns 0.
  unsigned hex4() {
    if (i + 4 > s.size()) {
      ok = false;
      return 0;
    }
    const unsigned v = static_cast<unsigned>(std::strtoul(std::string(s.substr(i, 4)).c_str(), nullptr, 16));
    i += 4;
    return v;
  }
  std::string string() {
    std::string out;
    if (!take('"')) {
      ok = false;
      return out;
    }
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) break;
      c = s[i++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && word("\\u")) cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
          utf8(cp, out);
          break;
        }
        default: out += c;
      }
    }
    // An unterminated string clears `ok`, but keeps the text read so far.
    if (!take('"')) ok = false;
    return out;
  }
  Value value() {
    Value v;
    blanks();
    if (i >= s.size()) {
      ok = false;
      return v;
    }
    const char c = s[i];
    if (c == '{') {
      ++i;
      v.kind = Value::Kind::Object;
      if (take('}')) return v;
      do {
        std::string name = string();
        if (!take(':')) ok = false;
        // With duplicate names the last one wins.
        v.members[name] = value();
      } while (ok && take(','));
      if (!take('}')) ok = false;
    } else if (c == '[') {
      ++i;
      v.kind = Value::Kind::Array;
      if (take(']')) return v;
      do v.items.push_back(value());
      while (ok && take(','));
      if (!take(']')) ok = false;
    } else if (c == '"') {
      v.kind = Value::Kind::String;
      v.text = string();
    } else if (word("null")) {
    } else if (word("true")) {
      v.kind = Value::Kind::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Value::Kind::Bool;
    } else {
      char* end = nullptr;
      // At most 40 characters are copied, so strtod gets a terminated string. If nothing parses,
      // `ok` is cleared and the position stays where it was.
      const std::string rest(s.substr(i, 40));
      v.number = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) ok = false;
      i += static_cast<std::size_t>(end - rest.c_str());
      v.kind = Value::Kind::Number;
    }
    return v;
  }
};

}  // namespace

const Value& Value::operator[](const std::string& name) const {
  // One shared null, returned by reference for every missing name.
  static const Value none;
  const auto it = members.find(name);
  return it == members.end() ? none : it->second;
}

Value parse(std::string_view text, bool* ok) {
  Parser p{text};
  Value v = p.value();
  if (ok) *ok = p.ok;
  return v;
}

}  // namespace mini_json

#include "platform/keys/KeystrokeNotation.h"

#include <cstdint>

namespace {

using KeyEvent = KeystrokeNotation::KeyEvent;

// Decodes one UTF-8 sequence at `pos`; returns false on a malformed, overlong
// or surrogate sequence.
bool decodeUtf8(std::string_view s, size_t& pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int length = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    out = b0;
    ++pos;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    return false;
  }
  if (pos + length > s.size()) return false;
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  pos += length;
  out = cp;
  return true;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool isQuotable(char c) {
  switch (c) {
    case '{': case '}': case '~': case '+': case '^': case '%': case '(': case ')': case '[': case ']':
      return true;
    default:
      return false;
  }
}

KeystrokeNotation::Result failure(std::string what, size_t offset) {
  KeystrokeNotation::Result r;
  r.error = std::move(what) + " at byte " + std::to_string(offset);
  return r;
}

}  // namespace

KeystrokeNotation::Result KeystrokeNotation::parse(std::string_view s) {
  Result result;
  size_t pos = 0;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '~') {
      result.events.push_back(KeyEvent::enter());
      ++pos;
    } else if (c == '{') {
      // "{}}" quotes a closing brace, so the name may itself be "}".
      size_t close = s.find('}', pos + 2);
      if (pos + 1 < s.size() && s[pos + 1] == '}' && pos + 2 < s.size() && s[pos + 2] == '}') close = pos + 2;
      if (close == std::string_view::npos || pos + 1 >= s.size()) return failure("unclosed '{'", pos);
      const std::string_view name = s.substr(pos + 1, close - pos - 1);
      if (name.size() == 1 && isQuotable(name[0])) {
        result.events.push_back(KeyEvent::ofCharacter(static_cast<unsigned char>(name[0])));
      } else if (equalsIgnoreCase(name, "BACKSPACE") || equalsIgnoreCase(name, "BS") ||
                 equalsIgnoreCase(name, "BKSP")) {
        result.events.push_back(KeyEvent::backSpace());
      } else if (equalsIgnoreCase(name, "ENTER")) {
        result.events.push_back(KeyEvent::enter());
      } else {
        return failure("unknown key name '{" + std::string(name) + "}'", pos);
      }
      pos = close + 1;
    } else if (c == '}') {
      return failure("'}' without '{'", pos);
    } else if (c == '+' || c == '^' || c == '%' || c == '(' || c == ')') {
      return failure(std::string("modifier or group '") + c + "' is not supported (quote it as {" + c + "})", pos);
    } else {
      const size_t start = pos;
      char32_t cp = 0;
      if (!decodeUtf8(s, pos, cp)) return failure("invalid UTF-8", start);
      if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return failure("control character", start);
      result.events.push_back(KeyEvent::ofCharacter(cp));
    }
  }
  return result;
}

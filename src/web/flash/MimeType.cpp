/*
 * Validates content types and extracts a Content-Type's essence. isPlain moves one cursor `at`
 * through the text, and the token, blanks and quoted helpers each advance it past what they accept
 * or report failure.
 */
#include "web/flash/MimeType.h"

namespace mime_type {

namespace {

// RFC 9110 token characters.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Reads a token at `at`; false when there is none.
bool token(const QByteArray& s, qsizetype& at) {
  const qsizetype start = at;
  while (at < s.size() && isTokenChar(s[at])) ++at;
  // This succeeds only when at least one character was consumed, so an empty type, subtype, name
  // or value fails.
  return at > start;
}

void blanks(const QByteArray& s, qsizetype& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
}

bool quoted(const QByteArray& s, qsizetype& at) {
  if (at >= s.size() || s[at] != '"') return false;
  for (++at; at < s.size(); ++at) {
    const char c = s[at];
    if (c == '"') {
      ++at;
      return true;
    }
    // A backslash escapes the next character, which must still exist and be printable, so in
    // "a\"b" the escaped quote does not end the string.
    if (c == '\\') ++at;
    if (at >= s.size() || s[at] < 0x20 || s[at] == 0x7F) return false;
  }
  // Reaching the end without a closing quote fails.
  return false;
}

}  // namespace

bool isPlain(const QByteArray& type) {
  if (type.isEmpty() || type.size() > kMaxLength) return false;
  for (char c : type)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
  for (char c : type)
    if (static_cast<unsigned char>(c) >= 0x7F) return false;
  qsizetype at = 0;
  // "text/html" leaves `at` at the end, and the loop returns true at its first check; "text/"
  // fails at the second token.
  if (!token(type, at) || at >= type.size() || type[at] != '/') return false;
  ++at;
  if (!token(type, at)) return false;
  for (;;) {
    blanks(type, at);
    if (at == type.size()) return true;
    if (type[at] != ';') return false;
    ++at;
    blanks(type, at);
    if (!token(type, at) || at >= type.size() || type[at] != '=') return false;
    ++at;
    // After a value, the loop needs either the end or another semicolon.
    if (!token(type, at) && !quoted(type, at)) return false;
  }
}

QByteArray essence(const QByteArray& contentType) {
  const qsizetype semicolon = contentType.indexOf(';');
  // " Text/HTML ; charset=utf-8" gives "text/html", and an empty value stays empty.
  return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

}  // namespace mime_type

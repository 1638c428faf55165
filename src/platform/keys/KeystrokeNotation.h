#pragma once

#include <string>
#include <string_view>
#include <vector>

// The keystroke-string notation of the play aids: a plain character types
// that character, "~" is Enter, and braces name a key ("{BackSpace}",
// "{BS}", "{BKSP}", "{ENTER}", any letter case) or quote a character that
// would otherwise mean something ("{{}", "{}}", "{~}", "{+}", "{^}", "{%}",
// "{(}", "{)}", "{[}", "{]}"). The modifier and grouping characters
// "+ ^ % ( )" outside braces, key repeat counts and any other key name are
// rejected: nothing here presses modifiers, and a half-understood string
// must not type something else than was meant.
class KeystrokeNotation {
 public:
  struct KeyEvent {
    enum class Kind { Character, Enter, BackSpace };
    Kind kind = Kind::Character;
    char32_t character = 0;  // the Unicode code point, for Kind::Character only

    static KeyEvent ofCharacter(char32_t c) { return {Kind::Character, c}; }
    static KeyEvent enter() { return {Kind::Enter, 0}; }
    static KeyEvent backSpace() { return {Kind::BackSpace, 0}; }
    bool operator==(const KeyEvent&) const = default;
  };

  struct Result {
    std::vector<KeyEvent> events;  // empty when `error` is set
    std::string error;             // empty on success; says what and where (byte offset)
    bool ok() const { return error.empty(); }
  };

  // Parses a UTF-8 keystroke string. Never throws; malformed input gives an error result.
  static Result parse(std::string_view utf8);
};

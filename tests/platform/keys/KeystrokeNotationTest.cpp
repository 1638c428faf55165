#include <gtest/gtest.h>

#include "platform/keys/KeystrokeNotation.h"

namespace {

using KeyEvent = KeystrokeNotation::KeyEvent;

struct ParseCase {
  const char* input;
  std::vector<KeyEvent> expected;
};

const KeyEvent kEnter = KeyEvent::enter();
const KeyEvent kBack = KeyEvent::backSpace();
KeyEvent ch(char32_t c) { return KeyEvent::ofCharacter(c); }

class ParsesTo : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesTo, Events) {
  const auto r = KeystrokeNotation::parse(GetParam().input);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, ParsesTo,
    ::testing::Values(ParseCase{"", {}}, ParseCase{"t", {ch('t')}}, ParseCase{"T", {ch('T')}},
                      ParseCase{"~", {kEnter}}, ParseCase{"{BackSpace}", {kBack}}, ParseCase{"{BS}", {kBack}},
                      ParseCase{"{bksp}", {kBack}}, ParseCase{"{backspace}", {kBack}},
                      ParseCase{"{ENTER}", {kEnter}}, ParseCase{"{Enter}", {kEnter}},
                      ParseCase{"{{}", {ch('{')}}, ParseCase{"{}}", {ch('}')}}, ParseCase{"{~}", {ch('~')}},
                      ParseCase{"{+}{^}{%}{(}{)}", {ch('+'), ch('^'), ch('%'), ch('('), ch(')')}},
                      ParseCase{"a{}}b", {ch('a'), ch('}'), ch('b')}},
                      ParseCase{"t{BackSpace}~", {ch('t'), kBack, kEnter}},
                      ParseCase{"a b", {ch('a'), ch(' '), ch('b')}},
                      ParseCase{"\xE4\xB8\xAD\xC3\xA9", {ch(U'中'), ch(U'é')}},
                      ParseCase{"\xF0\x9F\x98\x80", {ch(U'\U0001F600')}}));

class Rejects : public ::testing::TestWithParam<const char*> {};

TEST_P(Rejects, WithMessageAndNoEvents) {
  const auto r = KeystrokeNotation::parse(GetParam());
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(r.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Notation, Rejects,
                         ::testing::Values("{", "{}", "}", "{BackSpace", "t{TAB}", "{BS 3}", "{ENTERX}", "{ab}c}",
                                           "+t", "^c", "%f", "(ab)", "\n", "a\x7F", "\xFF", "\xC3",
                                           "\xC0\xAF",          // overlong '/'
                                           "\xED\xA0\x80",      // surrogate
                                           "\xF4\x90\x80\x80",  // above U+10FFFF
                                           "ok{nope}"));

TEST(KeystrokeNotation, ErrorSaysWhere) {
  const auto r = KeystrokeNotation::parse("ab{nope}");
  EXPECT_NE(r.error.find("{nope}"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("byte 2"), std::string::npos) << r.error;
}

TEST(KeystrokeNotation, EmbeddedNulIsRejectedNotTruncated) {
  const auto r = KeystrokeNotation::parse(std::string_view("t\0t", 3));
  EXPECT_FALSE(r.ok());
}

}  // namespace

/*
 * Tests cover ProportionalLayout's static helpers: a tag text holding a control's left, top, width
 * and height, each number followed by one blank, is made and parsed back; factors compare a client
 * size with a base size; scale applies them to a geometry; and halves are rounded to even.
 */
#include <gtest/gtest.h>

#include "widgets/ProportionalLayout.h"

using G = ProportionalLayout::Geometry;

TEST(ProportionalLayout, TagHoldsEachNumberWithOneBlank) {
  // Every number, the last one too, is followed by one blank.
  EXPECT_EQ(ProportionalLayout::makeTag({120, 0, 4800, 270}), QStringLiteral("120 0 4800 270 "));
  EXPECT_EQ(ProportionalLayout::makeTag({9600, -240, 2055, 735}), QStringLiteral("9600 -240 2055 735 "));
}

TEST(ProportionalLayout, ParseTagTable) {
  const struct {
    const char* tag;
    // nullopt means the tag is refused.
    std::optional<G> expected;
  } cases[] = {
      {"120 0 4800 270 ", G{120, 0, 4800, 270}},
      {"9600 -240 2055 735 ", G{9600, -240, 2055, 735}},
      {"1 2 ", G{1, 2, 0, 0}},          // missing fields read 0
      {"1 2 3 4", G{1, 2, 3, 0}},       // the last number has no blank behind it
      {"", G{0, 0, 0, 0}},
      {"1.5 2 3 4 ", G{1.5, 2, 3, 4}},
      {"a 2 3 4 ", std::nullopt},       // a field that is not a number: the control is skipped
  };
  for (const auto& c : cases) {
    const auto got = ProportionalLayout::parseTag(QString::fromUtf8(c.tag));
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.tag;
    if (!got) continue;
    EXPECT_DOUBLE_EQ(got->left, c.expected->left) << c.tag;
    EXPECT_DOUBLE_EQ(got->top, c.expected->top) << c.tag;
    EXPECT_DOUBLE_EQ(got->width, c.expected->width) << c.tag;
    EXPECT_DOUBLE_EQ(got->height, c.expected->height) << c.tag;
  }
}

TEST(ProportionalLayout, ScalingTable) {
  const G check1{9600, -240, 2055, 735};
  const struct {
    const char* name;
    double clientW, clientH;
    G expected;
  } cases[] = {
      {"designed size", 14535, 10005, check1},
      {"doubled width", 29070, 10005, {19200, -240, 4110, 735}},
      {"halved height", 14535, 5002.5, {9600, -120, 2055, 367.5}},
  };
  for (const auto& c : cases) {
    // The base is 14535 by 10005; width 29070 doubles left 9600 to 19200 and width 2055 to 4110,
    // while height 5002.5 halves top -240 to -120 and height 735 to 367.5, each axis scaled alone.
    const auto f = ProportionalLayout::factors(c.clientW, c.clientH, 14535, 10005);
    ASSERT_TRUE(f) << c.name;
    const G got = ProportionalLayout::scale(check1, *f);
    EXPECT_DOUBLE_EQ(got.left, c.expected.left) << c.name;
    EXPECT_DOUBLE_EQ(got.top, c.expected.top) << c.name;
    EXPECT_DOUBLE_EQ(got.width, c.expected.width) << c.name;
    EXPECT_DOUBLE_EQ(got.height, c.expected.height) << c.name;
  }
}

TEST(ProportionalLayout, ZeroBaseLeavesTheLayoutAlone) {
  // A zero base width or height yields no factors.
  EXPECT_FALSE(ProportionalLayout::factors(100, 100, 0, 10005).has_value());
  EXPECT_FALSE(ProportionalLayout::factors(100, 100, 14535, 0).has_value());
}

TEST(ProportionalLayout, RoundsHalvesToEven) {
  // Exact halves go to the even neighbour, 0.5 to 0 and 1.5 to 2; 14535.4 is no half and rounds to
  // the nearest, 14535.
  EXPECT_EQ(ProportionalLayout::roundHalfEven(0.5), 0);
  EXPECT_EQ(ProportionalLayout::roundHalfEven(1.5), 2);
  EXPECT_EQ(ProportionalLayout::roundHalfEven(14535.4), 14535);
}

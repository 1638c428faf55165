/*
 * Checks how settings text becomes numbers. Whole numbers round halves to even. Timer intervals
 * turn seconds into milliseconds within 0 to 65,535. Aid periods also exclude zero and come with a
 * one-line problem text. Blanks are trimmed and text is cut to a width.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/SettingsConversions.h"

using namespace conversions;

// A settings text and the number it must convert to, or nullopt when the text must be refused.
struct WholeCase {
  const char* text;
  std::optional<int> expected;
};

TEST(SettingsConversions, WholeNumberRoundsHalvesToEven) {
  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2, -1.5 to -2. Exponent notation
  // and values beyond int are refused.
  const WholeCase cases[] = {
      {"0", 0},    {"1", 1},       {"2", 2},         {"0.5", 0},   {"1.5", 2},      {"2.5", 2}, {"-1.5", -2},
      {" 1 ", 1},  {"1.4999", 1},  {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
      {"1e3", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toWholeNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SettingsConversions, TimerIntervalFromSeconds) {
  // Seconds are multiplied by 1000 and rounded. 0.0005 s is 0.5 ms and gives 0, and 0.0015 s is
  // 1.5 ms and gives 2, as halves to even would. 65.536 s exceeds 65,535 ms.
  const WholeCase cases[] = {
      {"0.5", 500}, {"0.1", 100}, {"1.5", 1500}, {"0", 0}, {"65.535", 65535}, {"0.0005", 0}, {"0.0015", 2},
      {"65.536", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}, {"1.2.3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toTimerInterval(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// An aid's period is usable only when it makes a timer that fires: 1 to 65,535 ms.
TEST(SettingsConversions, AidPeriodIsOneTo65535Milliseconds) {
  const WholeCase cases[] = {
      {"0.5", 500},  {" 0.1  ", 100}, {"0.001", 1},          {"65.535", 65535},     {"0.0015", 2},
      {"0", std::nullopt}, {"0.0004", std::nullopt}, {"65.536", std::nullopt}, {"0.1.55", std::nullopt},
      {"", std::nullopt},  {"-0.5", std::nullopt},   {"半秒", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aidPeriodMs(QString::fromUtf8(c.text)), c.expected) << c.text;
    // The problem text is empty exactly when the period converts, so a caller may test either.
    EXPECT_EQ(aidPeriodProblem(QStringLiteral("自动黄手"), QString::fromUtf8(c.text)).isEmpty(), c.expected.has_value()) << c.text;
  }
  const QString problem = aidPeriodProblem(QStringLiteral("自动黄手"), QStringLiteral("0.1.55"));
  EXPECT_TRUE(problem.startsWith(QStringLiteral("自动黄手运行周期“0.1.55”无法使用"))) << problem.toStdString();
  EXPECT_FALSE(problem.contains(QLatin1Char('\n')));
}

TEST(SettingsConversions, TrimAndWidth) {
  EXPECT_EQ(trimBlanks(QStringLiteral("  6.012  ")), QStringLiteral("6.012"));
  EXPECT_EQ(trimBlanks(QStringLiteral("   ")), QString());
  // cutToWidth keeps the first 8 characters, and a shorter text comes back whole.
  EXPECT_EQ(cutToWidth(QStringLiteral("0123456789"), 8), QStringLiteral("01234567"));
  EXPECT_EQ(cutToWidth(QStringLiteral("短"), 8), QStringLiteral("短"));
}

#pragma once

#include <QString>
#include <optional>

// How stored setting texts become numbers.
namespace conversions {

// Removes leading and trailing blanks (spaces only, as the fields are padded with them).
QString trimBlanks(const QString& text);

// A field holds at most `width` characters.
QString cutToWidth(const QString& text, int width);

// Decimal number in "." notation with optional sign; nullopt when the text is
// not a finite number.
std::optional<double> toDecimal(const QString& text);

// Nearest whole number, halves to the even neighbour, whatever the current
// floating-point rounding mode; nullopt when not finite or beyond ±9e15.
std::optional<long long> roundHalfEven(double value);

// Whole number, halves to the even neighbour (0.5 → 0, 1.5 → 2); nullopt for
// anything that is not a number or does not fit in 32 bits.
std::optional<int> toWholeNumber(const QString& text);

// Timer interval from a period in seconds: × 1000, halves to even. nullopt
// when the text is not a number or the result is outside 0..65535 ms, the
// range a window timer accepts.
std::optional<int> toTimerInterval(const QString& seconds);

// The period of a play aid as stored (blanks around it allowed), in
// milliseconds: a decimal number of seconds that gives 1 to 65,535 ms. A
// period of 0 would never type, and anything else cannot be a timer's.
std::optional<int> aidPeriodMs(const QString& storedSeconds);
// The aids' names in what is said of their periods.
inline QString yellowHandAidName() { return QStringLiteral("自动黄手"); }
inline QString enterAidName() { return QStringLiteral("自动回车"); }
// Why the period `storedSeconds` of the aid named `aidName` (yellowHandAidName()) cannot
// be used, in one sentence; empty when it can.
QString aidPeriodProblem(const QString& aidName, const QString& storedSeconds);

}  // namespace conversions

/*
 * Turns stored setting texts into numbers in layers: toDecimal accepts only plain decimal
 * notation, roundHalfEven rounds by explicit comparisons, and the whole-number, timer and
 * aid-period readers each narrow that result to their own range. Any failure comes back as
 * nullopt, so the caller picks the fallback.
 */
#include "core/SettingsConversions.h"

#include <QRegularExpression>
#include <cfenv>
#include <cmath>
#include <limits>

namespace conversions {

QString trimBlanks(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

QString cutToWidth(const QString& text, int width) { return text.left(width); }

std::optional<double> toDecimal(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
  const QString trimmed = text.trimmed();
  if (!number.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> roundHalfEven(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return std::nullopt;
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result = floor;
  // Example: 2.5 has an even floor 2, so it stays 2; 3.5 has an odd floor 3, so it becomes 4; -0.5
  // has floor -1, odd, so it becomes 0.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return static_cast<long long>(result);
}

std::optional<int> toWholeNumber(const QString& text) {
  const auto value = toDecimal(text);
  if (!value) return std::nullopt;
  const auto rounded = roundHalfEven(*value);
  if (!rounded || *rounded < std::numeric_limits<int>::min() || *rounded > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*rounded);
}

std::optional<int> toTimerInterval(const QString& seconds) {
  const auto value = toDecimal(seconds);
  if (!value) return std::nullopt;
  // Example: "0.5" gives 500 ms; "66" gives 66000 and is refused.
  const auto ms = roundHalfEven(*value * 1000.0);
  if (!ms || *ms < 0 || *ms > 65535) return std::nullopt;
  return static_cast<int>(*ms);
}

std::optional<int> aidPeriodMs(const QString& storedSeconds) {
  const auto ms = toTimerInterval(trimBlanks(storedSeconds));
  // A period such as "0" or "0.0004" passes toTimerInterval as 0 ms but is refused here.
  if (!ms || *ms < 1) return std::nullopt;
  return ms;
}

QString aidPeriodProblem(const QString& aidName, const QString& storedSeconds) {
  if (aidPeriodMs(storedSeconds)) return {};
  return QStringLiteral("%1运行周期“%2”无法使用：须是 0.001 到 65.535 之间的秒数，例如 0.5。")
      .arg(aidName, trimBlanks(storedSeconds));
}

}  // namespace conversions

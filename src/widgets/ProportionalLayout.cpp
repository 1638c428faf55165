#include "widgets/ProportionalLayout.h"

#include "core/SettingsConversions.h"

#include <cmath>

QString ProportionalLayout::makeTag(const Geometry& g) {
  QString tag;
  for (double v : {g.left, g.top, g.width, g.height}) tag += QString::number(v, 'g', 15) + QLatin1Char(' ');
  return tag;
}

std::optional<ProportionalLayout::Geometry> ProportionalLayout::parseTag(const QString& tag) {
  double fields[4] = {0, 0, 0, 0};
  qsizetype start = 0;
  for (double& field : fields) {
    const qsizetype blank = tag.indexOf(QLatin1Char(' '), start);
    if (blank < 0) {
      field = 0;
      continue;
    }
    bool ok = false;
    field = tag.mid(start, blank - start).toDouble(&ok);
    if (!ok || !std::isfinite(field)) return std::nullopt;
    start = blank + 1;
  }
  return Geometry{fields[0], fields[1], fields[2], fields[3]};
}

std::optional<ProportionalLayout::Factors> ProportionalLayout::factors(double clientWidth, double clientHeight,
                                                                      int baseWidth, int baseHeight) {
  if (baseWidth == 0 || baseHeight == 0) return std::nullopt;
  return Factors{clientWidth / baseWidth, clientHeight / baseHeight};
}

ProportionalLayout::Geometry ProportionalLayout::scale(const Geometry& g, const Factors& f) {
  return {g.left * f.horizontal, g.top * f.vertical, g.width * f.horizontal, g.height * f.vertical};
}

int ProportionalLayout::roundHalfEven(double value) {
  return static_cast<int>(conversions::roundHalfEven(value).value_or(0));
}

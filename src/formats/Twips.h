#pragma once

#include <QRect>
#include <QtMath>

// Form geometry is designed in twips: 1/1440 inch, 15 to a pixel at 96 dots
// per inch (Qt scales pixels on high-density screens). One conversion for
// every window, so a control at -240 twips lands on the same pixel in each.
namespace twip {

constexpr double kPerPixel = 15.0;

// The nearest pixel; halves round away from zero, alike for negative values.
inline int toPixels(double t) { return qRound(t / kPerPixel); }
inline QRect toPixels(double left, double top, double width, double height) {
  return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
// Exact: a pixel is a whole number of twips.
constexpr double fromPixels(int pixels) { return pixels * kPerPixel; }

}  // namespace twip

#include "mainwindow/ZoomSteps.h"

#include <array>

namespace zoom_steps {
namespace {
constexpr std::array<double, 17> kSteps = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,     1.75, 2.0,    2.5,  3.0, 4.0, 5.0};
// A factor set elsewhere (a page's own zoom) counts as on a step when this close.
constexpr double kTolerance = 0.001;
}  // namespace

double in(double current) {
  for (double step : kSteps)
    if (step > current + kTolerance) return step;
  return kSteps.back();
}

double out(double current) {
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
    if (*it < current - kTolerance) return *it;
  return kSteps.front();
}

}  // namespace zoom_steps

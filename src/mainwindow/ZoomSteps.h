#pragma once

// The page zoom levels of desktop browsers, 25 % to 500 %.
namespace zoom_steps {

double in(double current);   // the next larger step (stays at 500 %)
double out(double current);  // the next smaller step (stays at 25 %)

}  // namespace zoom_steps

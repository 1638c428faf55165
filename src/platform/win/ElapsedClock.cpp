#include "platform/ElapsedClock.h"

#include <windows.h>

namespace elapsed_clock {

// The tick count includes the time spent in sleep and hibernation (the
// unbiased interrupt time and the performance counter do not). Its 10-16 ms
// steps are fine for a countdown of whole seconds.
std::int64_t nowMs() { return std::int64_t(::GetTickCount64()); }

}  // namespace elapsed_clock

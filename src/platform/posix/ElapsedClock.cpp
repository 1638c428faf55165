#include "platform/ElapsedClock.h"

#include <time.h>

namespace elapsed_clock {

std::int64_t nowMs() {
  timespec ts{};
  // CLOCK_MONOTONIC stops while the machine is suspended; Linux's
  // CLOCK_BOOTTIME is the same count with the suspended time added. Elsewhere
  // (or on a kernel without it) the monotonic count is the best there is.
#ifdef CLOCK_BOOTTIME
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace elapsed_clock

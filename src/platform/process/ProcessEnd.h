#pragma once

#include <cstdint>

// Ends another process of this user at once, as the system does when it runs
// out of memory (the browser engine's page processes, when a page hangs).
namespace process_end {

// False when there is no such process or it may not be ended.
bool killNow(std::int64_t pid);

}  // namespace process_end

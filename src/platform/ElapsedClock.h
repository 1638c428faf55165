#pragma once

#include <cstdint>

// The system's count of elapsed time that keeps running while the machine
// sleeps and never follows the wall clock when the user sets it. Countdowns
// measure on it: an alarm set for two hours is due two hours later in real
// time, however long the lid was closed in between.
namespace elapsed_clock {

// Milliseconds since some fixed point (the system's start), suspend included.
std::int64_t nowMs();

}  // namespace elapsed_clock

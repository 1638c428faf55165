#pragma once

// Background work (encoding a screenshot) must not take the processor from
// the UI thread's timers on a machine with few cores.
namespace thread_priority {

// Lowers the calling thread to the lowest scheduling priority it may have.
void lowerCurrentThread();

}  // namespace thread_priority

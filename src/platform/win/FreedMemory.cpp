/*
 * Never frees anything on Windows; release always reports false.
 */
#include "platform/FreedMemory.h"

namespace freed_memory {

bool release() { return false; }

}  // namespace freed_memory

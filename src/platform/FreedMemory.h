#pragma once

// Heap memory freed but still resident, given back to the system. The C
// library on Linux keeps freed blocks below the top of its heap mapped, so a
// start's transient peaks stay in the resident set for the whole run unless
// they are handed back once the start has settled.
namespace freed_memory {

// True when the allocator gave back what it could; false where it offers no
// such call (Windows' heap decommits freed pages on its own).
bool release();

}  // namespace freed_memory

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/keys/KeystrokeNotation.h"

// Any byte string must give either events or an error, never both, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = KeystrokeNotation::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.ok() && !r.events.empty()) __builtin_trap();
  if (r.ok() && r.events.size() > size) __builtin_trap();
  return 0;
}

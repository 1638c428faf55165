#include "platform/files/AtomicFile.h"

// The rules every system shares; the file work is in the folder of each system.
namespace atomic_file {

std::int64_t writerOf(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  std::size_t pos = prefix.size();
  std::int64_t pid = 0;
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pid < 1'000'000'000)
    pid = pid * 10 + (name[pos++] - '0');
  if (pos == prefix.size() || pos >= name.size() || name[pos] != '-') return 0;
  return pid;
}

}  // namespace atomic_file

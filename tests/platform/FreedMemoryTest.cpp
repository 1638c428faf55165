// Freed heap blocks between live ones stay resident until they are given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/FreedMemory.h"

namespace {

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(FreedMemory, BlocksFreedBetweenLiveOnesGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory for itself";
#endif
  // 32 MB in blocks small enough for the heap itself (not mappings of their
  // own), touched, each followed by a live block, so that freeing them leaves
  // holes that the heap cannot give back by shrinking from its top.
  constexpr std::size_t kBlock = 64 * 1024, kBlocks = 512;
  std::vector<char*> blocks, live;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    std::memset(blocks.back(), 1, kBlock);
    live.push_back(static_cast<char*>(std::malloc(64)));
    std::memset(live.back(), 1, 64);
  }
  for (char* b : blocks) std::free(b);
  const long freedButResident = residentKb();

  ASSERT_TRUE(freed_memory::release());
  const long after = residentKb();
  EXPECT_GT(freedButResident - after, 24 * 1024) << freedButResident << " kB before, " << after << " kB after";
  for (char* l : live) std::free(l);
}

}  // namespace

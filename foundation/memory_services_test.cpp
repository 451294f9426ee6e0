// The available-memory figures are the kernel's own: MemAvailable, and with
// it SwapFree, as /proc/meminfo gives them in kilobytes.
#include "foundation/memory_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A line's value in bytes, read the plain way.
uint64_t Meminfo(const std::string &wanted) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == wanted) return kb * 1024;
  }
  return 0;
}

bool Near(uint64_t a, uint64_t b) {
  constexpr uint64_t kDrift = uint64_t{256} << 20;  // what other processes take or give back meanwhile
  return a > b ? a - b < kDrift : b - a < kDrift;
}

TEST(MemoryServices, AvailableMemoryIsTheKernelsEstimatePlusFreeSwap) {
  const uint64_t physical = Meminfo("MemAvailable:");
  ASSERT_GT(physical, 0u) << "this kernel gives MemAvailable";
  EXPECT_PRED2(Near, AvailablePhysicalMemory(), physical);
  EXPECT_PRED2(Near, AvailableMemory(), physical + Meminfo("SwapFree:"));
  EXPECT_EQ(AvailablePhysicalMemory() % 1024, 0u) << "whole kilobytes";
}

}  // namespace

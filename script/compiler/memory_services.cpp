// Global blocks over the C heap, block-size rounding and the available-memory
// figure that sizes the loaded-code table and decides when it evicts.
#include "script/compiler/memory_services.h"

#include <sys/sysinfo.h>

#include <cstdlib>
#include <fstream>
#include <string>

void *GlobalAllocLocked(size_t n) { return std::calloc(n ? n : 1, 1); }

void *GlobalReAllocLocked(void *p, size_t n) { return std::realloc(p, n ? n : 1); }

void GlobalFreeLocked(void *p) { std::free(p); }

uint64_t RoundBlockSize(uint64_t n) {
  uint64_t size = 512;
  while (size - 16 < n) size <<= 1;
  return size - 16;
}

uint64_t AvailableMemory() {
  // The kernel's estimate of memory available without swapping, plus free
  // swap; the plain free figures when /proc cannot be read.
  std::ifstream meminfo("/proc/meminfo");
  uint64_t available = 0, swapFree = 0;
  bool haveAvailable = false;
  std::string key;
  uint64_t kb;
  std::string unit;
  while (meminfo >> key >> kb) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      available = kb * 1024;
      haveAvailable = true;
    } else if (key == "SwapFree:") {
      swapFree = kb * 1024;
    }
  }
  if (haveAvailable) return available + swapFree;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  return (static_cast<uint64_t>(info.freeram) + info.freeswap) * info.mem_unit;
}

void DebugPrint(const char *, ...) {}

// Global blocks over the C heap, block-size rounding and the available-memory
// figure that sizes the loaded-code table and decides when it evicts.
#include "foundation/memory_services.h"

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

namespace {
struct MemoryFigures {
  uint64_t physical;
  uint64_t swap;
};

// The kernel's estimate of memory available without swapping and the free
// swap; the plain free figures when /proc cannot be read.
MemoryFigures ReadAvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  MemoryFigures figures{0, 0};
  bool haveAvailable = false;
  std::string key;
  uint64_t kb;
  std::string unit;
  while (meminfo >> key >> kb) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      figures.physical = kb * 1024;
      haveAvailable = true;
    } else if (key == "SwapFree:") {
      figures.swap = kb * 1024;
    }
  }
  if (haveAvailable) return figures;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return MemoryFigures{0, 0};
  return MemoryFigures{static_cast<uint64_t>(info.freeram) * info.mem_unit,
                       static_cast<uint64_t>(info.freeswap) * info.mem_unit};
}
}  // namespace

uint64_t AvailableMemory() {
  const MemoryFigures figures = ReadAvailableMemory();
  return figures.physical + figures.swap;
}

uint64_t AvailablePhysicalMemory() { return ReadAvailableMemory().physical; }

void DebugPrint(const char *, ...) {}

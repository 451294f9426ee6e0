// Global blocks over the C heap, block-size rounding and the available-memory
// figure that sizes the loaded-code table and decides when it evicts.
#include "foundation/memory_services.h"

#include "foundation/kernel_files.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The value of a "Key:   123 kB" line of /proc/meminfo, in bytes.
bool MeminfoValue(const std::string &text, const char *key, uint64_t &bytes) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const size_t keyLength = std::strlen(key);
    if (end - at > keyLength && text.compare(at, keyLength, key) == 0) {
      size_t digit = text.find_first_not_of(' ', at + keyLength);
      uint64_t kb = 0;
      bool any = false;
      for (; digit < end && text[digit] >= '0' && text[digit] <= '9'; ++digit, any = true)
        kb = kb * 10 + static_cast<uint64_t>(text[digit] - '0');
      if (!any) return false;
      bytes = kb * 1024;
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The kernel's estimate of memory available without swapping and the free
// swap; the plain free figures when /proc cannot be read. One read of the
// file, scanned in place: it is asked at start-up and by each load of code.
MemoryFigures ReadAvailableMemory() {
  const std::string text = ReadKernelFile("/proc/meminfo");
  MemoryFigures figures{0, 0};
  if (MeminfoValue(text, "MemAvailable:", figures.physical)) {
    MeminfoValue(text, "SwapFree:", figures.swap);
    return figures;
  }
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

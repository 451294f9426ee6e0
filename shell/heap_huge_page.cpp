// The program's heap starts in one transparent huge page. The start-up
// writes some 140 fresh 4 KB heap pages (tables, names, the natives'
// declarations), and on a virtual machine each first touch of a page is a
// fault costing tens of microseconds; a 2 MB page aligned in the heap is
// faulted once. Runs before the program's own static initialisers.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Room left between the heap's current top and the boundary it moves to, and
// past the huge page, so that no block header lands inside the huge page.
constexpr uintptr_t kMargin = uintptr_t{64} << 10;

// Fixed thresholds replace the C library's adaptive ones, which any setting
// turns off: blocks up to the size scripts' big arrays and strings reach stay
// in the heap, and freed memory goes back to the system only when the free
// top outgrows twice that, so the huge page is not handed back in pieces.
constexpr int kMmapThreshold = 4 << 20;
constexpr int kTrimThreshold = 8 << 20;

// Keeps the heap below the huge page allocated for the program's life: it
// is address space only, never touched.
void *below;

__attribute__((constructor(101))) void StartHeapInHugePage() {
  if (!mallopt(M_MMAP_THRESHOLD, kMmapThreshold) || !mallopt(M_TRIM_THRESHOLD, kTrimThreshold)) return;
  // The free top of the heap ends at the break; what lies from its start up
  // to the next huge-page boundary (with room for the block headers) is
  // taken, so that the next allocations begin on the boundary.
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t topStart = end - mallinfo2().keepcost;
  const uintptr_t boundary = (topStart + kMargin + kHugePage - 1) & ~(kHugePage - 1);
  constexpr uintptr_t kHeader = 2 * sizeof(size_t);
  below = std::malloc(boundary - topStart - 2 * kHeader);
  if (reinterpret_cast<uintptr_t>(below) != topStart + kHeader) {
    std::free(below);
    below = nullptr;
    return;
  }
  // A block reaching past the huge page makes the break cover it without a
  // write inside it (a 4 KB page faulted there first would rule the huge
  // page out); handed back, it is the heap's free top again.
  void *span = std::malloc(kHugePage + kMargin);
  if (reinterpret_cast<uintptr_t>(span) == boundary)
    madvise(reinterpret_cast<void *>(boundary), kHugePage, MADV_HUGEPAGE);
  std::free(span);
}

}  // namespace

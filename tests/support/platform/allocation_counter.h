// Counts every allocation through the global operator new of the program
// that includes this header (once, in one file): the benchmarks and tests
// that show the interpreter allocates nothing per instruction read the
// count before and after a run. Tests can also make the nothrow array form
// fail.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> allocationCount{0};
// While set, the nothrow form of new[] answers null, as when memory has run
// out (the name table grows through it).
inline std::atomic<bool> refuseNothrowArrays{false};

namespace allocation_counter {
inline void *Allocate(size_t size) {
  ++allocationCount;
  return std::malloc(size ? size : 1);
}
// Out of line, so that the compiler does not pair the free with a new.
[[gnu::noinline]] inline void Free(void *p) { std::free(p); }
}  // namespace allocation_counter

void *operator new(size_t size) {
  if (void *p = allocation_counter::Allocate(size)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) {
  if (void *p = allocation_counter::Allocate(size)) return p;
  throw std::bad_alloc();
}
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocation_counter::Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return refuseNothrowArrays ? nullptr : allocation_counter::Allocate(size);
}
void operator delete(void *p) noexcept { allocation_counter::Free(p); }
void operator delete[](void *p) noexcept { allocation_counter::Free(p); }
void operator delete(void *p, size_t) noexcept { allocation_counter::Free(p); }
void operator delete[](void *p, size_t) noexcept { allocation_counter::Free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { allocation_counter::Free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { allocation_counter::Free(p); }

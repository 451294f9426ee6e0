// CPlex, the block allocator behind the class library's lists and maps: a
// collection takes its nodes from blocks of a fixed number of elements
// chained together, threads unused nodes onto a free list, and frees all
// blocks at once when it becomes empty.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

struct alignas(std::max_align_t) CPlex {
  CPlex *pNext;

  void *data() { return this + 1; }

  // A new block of nMax elements of cbElement bytes, linked in front of
  // head. Throws CMemoryException when no memory is left.
  static CPlex *Create(CPlex *&head, UINT nMax, UINT cbElement);
  // Frees this block and every block after it.
  void FreeDataChain();
};

// The loaded-code table: a bounded cache of code buffers. Every code block of
// a running program and every buffer the compiler writes into is one entry.
// When memory or entries run short, the least recently used entry that is not
// pinned is evicted through the routine its owner registered; the block is
// read again from its object file when it is next entered.
#pragma once

#include "foundation/runtime_error.h"

#include <cstdint>
#include <vector>

// Owner kinds: 0 a free entry, 8 a compiler code buffer; the meaning of the
// others is their callers'; owners above 14 are invalid.
constexpr int32_t kCodeOwnerFree = 0;
constexpr int32_t kCodeOwnerCompilerBuffer = 8;
constexpr int32_t kCodeOwnerLast = 14;
// At most this many entries, however much memory there is.
constexpr int kMaxLoadedCodeEntries = 500;
// A buffer's first 32-bit word holds the number of its entry; the code starts
// after it.
constexpr uint32_t kLoadedCodeHeader = 4;

// Called with the entry's number when the table reuses it; it must end by
// `LoadedCodeRelease` of that entry.
using EvictRoutine = void (*)(int entry);

struct LoadedCodeEntry {
  int32_t owner = kCodeOwnerFree;
  uint8_t *buffer = nullptr;
  uint32_t stamp = 0;  // the use clock at the last use
  uint32_t size = 0;   // bytes
  int32_t pinned = 0;  // a pinned entry is never evicted
  EvictRoutine evict = nullptr;
  int32_t ownership = -1;  // -1: the entry owns its buffer
  // What the eviction routine needs: a loaded code block's record, or the
  // procedure record or name id of a registered program.
  void *backReference = nullptr;
};

// The number of entries the table gets for `available` bytes of memory less
// `reserve`.
int LoadedCodeTableSize(int64_t available, int64_t reserve);
// Sizes and clears the table at start-up (the run time passes 0).
void InitLoadedCodeTable(int64_t reserve);
// Frees every buffer and the table itself (the run time's final clean-up).
void FreeLoadedCodeTable();

// The entries; every call and return enters and leaves blocks, so the access
// is inline.
extern std::vector<LoadedCodeEntry> loadedCodeEntries;
inline int LoadedCodeCount() { return static_cast<int>(loadedCodeEntries.size()); }
// Error 151 for an entry the table does not have.
inline LoadedCodeEntry &LoadedCodeEntryAt(int entry) {
  if (entry < 0 || entry >= LoadedCodeCount()) RaiseError(151);
  return loadedCodeEntries[static_cast<size_t>(entry)];
}
// Stamps the entry with the raised use clock (on each entry into its block).
void LoadedCodeTouch(int entry);

// A free entry with a new buffer of `bytes`, or -1.
int LoadedCodeAlloc(int32_t owner, uint32_t bytes);
// Frees the entry and its buffer.
void LoadedCodeRelease(int entry);
// Evicts the least recently used unpinned entry of at least `minBytes` and
// returns it; without one, `EvictAll`.
int EvictOne(uint32_t minBytes);
// Evicts every unpinned entry; returns -1 when memory is still short of
// `minBytes`, else the first entry evicted (-1 when none was).
int EvictAll(uint32_t minBytes);

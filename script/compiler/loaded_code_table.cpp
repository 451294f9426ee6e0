// The table of loaded code buffers with its use clock and its eviction of the
// least recently used entry.
#include "script/compiler/loaded_code_table.h"

#include "foundation/memory_services.h"
#include "foundation/runtime_error.h"

#include <algorithm>
#include <cstring>
#include <vector>

// One vector holds all entries, and an entry's index is its number, so releasing resets an entry
// in place and never erases it.
std::vector<LoadedCodeEntry> loadedCodeEntries;

namespace {
std::vector<LoadedCodeEntry> &Table() { return loadedCodeEntries; }
uint32_t useClock = 0;

bool Evictable(const LoadedCodeEntry &e) { return e.owner != kCodeOwnerFree && !e.pinned; }

// The routine is called while the entry is still filled in, so it can read `backReference` before
// it releases the entry.
void Evict(int entry) {
  LoadedCodeEntry &e = Table()[entry];
  if (e.evict)
    e.evict(entry);
  else
    LoadedCodeRelease(entry);
}
}  // namespace

// Up to 20000 bytes give one entry per 1024, more give one per 2048, and above 1000000 only four
// fifths count. So 1000000 gives 488 entries, 1000001 gives 800000 / 2048 = 390, and 1280000
// reaches the limit of 500.
int LoadedCodeTableSize(int64_t available, int64_t reserve) {
  int64_t a = available - reserve;
  if (a <= 0) return 0;
  if (a > 1000000) a = a / 5 * 4;
  int64_t count = a > 20000 ? a / 2048 : a / 1024;
  return static_cast<int>(std::min<int64_t>(count, kMaxLoadedCodeEntries));
}

void InitLoadedCodeTable(int64_t reserve) {
  FreeLoadedCodeTable();
  int count = LoadedCodeTableSize(static_cast<int64_t>(AvailableMemory()), reserve);
  try {
    Table().assign(count, LoadedCodeEntry{});
  } catch (const std::bad_alloc &) {
    RaiseErrorText(107, "init0");
  }
  useClock = 0;
}

void FreeLoadedCodeTable() {
  for (LoadedCodeEntry &e : Table())
    if (e.buffer && e.ownership == -1) GlobalFreeLocked(e.buffer);
  Table().clear();
  useClock = 0;
}

void LoadedCodeTouch(int entry) { LoadedCodeEntryAt(entry).stamp = ++useClock; }

int LoadedCodeAlloc(int32_t owner, uint32_t bytes) {
  int entry = -1;
  // With memory short a free entry alone would not help, so one of at least the wanted size gives
  // up both buffer and place. Otherwise the lowest free entry is taken, and only a full table
  // evicts.
  if (AvailableMemory() < bytes) {
    entry = EvictOne(bytes);
  } else {
    for (int i = 0; i < LoadedCodeCount() && entry < 0; ++i)
      if (Table()[i].owner == kCodeOwnerFree) entry = i;
    if (entry < 0) entry = EvictOne(1);
  }
  if (entry < 0) return -1;
  // The buffer's first word is the entry's number, so it must hold that much.
  uint32_t size = std::max(bytes, kLoadedCodeHeader);
  auto *buffer = static_cast<uint8_t *>(GlobalAllocLocked(size));
  if (!buffer) return -1;
  LoadedCodeEntry &e = Table()[entry];
  // Pin, routine and back reference fall back to their defaults, so a caller sets them after this
  // call.
  e = LoadedCodeEntry{};
  e.owner = owner;
  e.buffer = buffer;
  e.size = size;
  e.stamp = ++useClock;
  uint32_t number = static_cast<uint32_t>(entry);
  std::memcpy(buffer, &number, sizeof number);
  return entry;
}

void LoadedCodeRelease(int entry) {
  LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  if (e.owner > kCodeOwnerLast || e.owner < kCodeOwnerFree) RaiseError(151);
  if (e.buffer && e.ownership == -1) GlobalFreeLocked(e.buffer);
  e = LoadedCodeEntry{};
}

int EvictOne(uint32_t minBytes) {
  int chosen = -1;
  for (int i = 0; i < LoadedCodeCount(); ++i) {
    const LoadedCodeEntry &e = Table()[i];
    if (Evictable(e) && e.size >= minBytes && (chosen < 0 || e.stamp < Table()[chosen].stamp))
      chosen = i;
  }
  // No single entry is large enough, but several small ones together may free the memory.
  if (chosen < 0) return EvictAll(minBytes);
  Evict(chosen);
  return chosen;
}

int EvictAll(uint32_t minBytes) {
  int first = -1;
  for (int i = 0; i < LoadedCodeCount(); ++i) {
    if (!Evictable(Table()[i])) continue;
    Evict(i);
    if (first < 0) first = i;
  }
  // Memory is measured after the evictions, so -1 can be returned with entries already gone.
  if (AvailableMemory() < minBytes) return -1;
  return first;
}

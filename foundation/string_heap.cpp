// Allocation, marking and compaction in the string heaps. Items are laid out
// back to back in a block; an item's header sits right in front of its bytes.
#include "foundation/string_heap.h"

#include "platform/mfc/exception.h"
#include "foundation/runtime_error.h"

#include <climits>
#include <cstring>
#include <new>

namespace {
struct HeapKind {
  uint32_t kind;
  uint32_t firstBlock;  // the size asked for at start-up
  // The mark compaction takes for live. With 0 an item stays until it is freed; with 2 it stays
  // only if its holder has marked it since the last compaction.
  uint8_t keepMark;
  int error;
};
constexpr HeapKind kHeapKinds[] = {
    {0, 4096, 0, 150},
    {3, 1024, 2, 114},
    {7, 1024, 0, 150},
};
// A block gets 16 bytes less than the size asked for.
constexpr uint32_t kBlockRequestSlack = 16;

const HeapKind &KindOf(uint32_t kind) {
  for (const HeapKind &k : kHeapKinds)
    if (k.kind == kind) return k;
  RaiseError(107);
  AfxThrowMemoryException();  // the error dialog resumed, but there is no such heap
}

uint8_t *Bytes(char *text) { return reinterpret_cast<uint8_t *>(text); }

// The 13-byte header is followed by texts of any length, so the fields may lie at unaligned
// addresses and are copied out instead of read through a cast pointer.
uint32_t ItemLength(const uint8_t *item) {
  uint32_t length;
  std::memcpy(&length, item + sizeof(char **), sizeof length);
  return length;
}
char **ItemOwner(const uint8_t *item) {
  char **owner;
  std::memcpy(&owner, item, sizeof owner);
  return owner;
}
uint8_t &ItemMark(uint8_t *item) { return item[kHeapItemHeader - 1]; }
char *ItemText(uint8_t *item) { return reinterpret_cast<char *>(item + kHeapItemHeader); }
uint32_t ItemSize(const uint8_t *item) { return kHeapItemHeader + ItemLength(item); }

uint32_t FreeRoom(const HeapBlock *block) { return block->capacity - block->used; }

// An item that would fill the block to its last byte is refused: with 4059 bytes free, length 4045
// fits and 4046 does not. The 64-bit sum cannot wrap for a length near the 32-bit limit.
bool HasRoom(const HeapBlock *block, uint32_t length) {
  return static_cast<uint64_t>(length) + kHeapItemHeader < FreeRoom(block);
}

char *PlaceItem(HeapBlock *block, uint32_t length, char **owner) {
  uint8_t *item = block->items.get() + block->used;
  std::memcpy(item, &owner, sizeof owner);
  std::memcpy(item + sizeof owner, &length, sizeof length);
  ItemMark(item) = 0;
  block->used += kHeapItemHeader + length;
  return ItemText(item);
}

// The size includes the block's own 21 bytes: the first kind 0 block is made with 4096 - 16 = 4080
// and holds 4059 bytes of items.
HeapBlock *NewBlock(uint32_t size, const HeapKind &kind) {
  auto *block = new (std::nothrow) HeapBlock;
  if (!block) return nullptr;
  block->capacity = size - kHeapBlockHeader;
  block->items.reset(new (std::nothrow) uint8_t[block->capacity]);
  if (!block->items) {
    delete block;
    return nullptr;
  }
  block->kind = kind.kind;
  block->keepMark = kind.keepMark;
  return block;
}

// The size of a further block for an item of `length` bytes, after the size
// of the heap's first block.
uint64_t FurtherBlockSize(uint32_t length, uint32_t firstCapacity) {
  uint64_t need = static_cast<uint64_t>(length) + kHeapItemHeader + kHeapBlockHeader;
  // An item that an empty first block could take gets a block of the first one's size, but small
  // heaps step up: kinds 3 and 7 start at 1008 and continue with 2032.
  if (static_cast<uint64_t>(length) + kHeapItemHeader < firstCapacity) {
    uint64_t size = firstCapacity + kHeapBlockHeader;
    return size <= 1008 ? 2032 : size;
  }
  if (need > 8176) {
    uint64_t size = 8176;
    while (size < need) size += 4096;
    return size;
  }
  // Takes the smallest power of two that still covers the need after losing 16 bytes: length 5000
  // needs 5034, 4096 is too small, and the block becomes 8192 - 16 = 8176.
  uint64_t power = 512;
  while (power - kBlockRequestSlack < need) power <<= 1;
  return power - kBlockRequestSlack;
}

// Writes through the recorded holder, so that word must stay valid for as long as the item can
// move. A null holder is passed over.
void UpdateOwner(uint8_t *item) {
  if (char **owner = ItemOwner(item)) *owner = ItemText(item);
}

// Slides the block's live items down over the dead ones; live items end with
// mark 0 and their holders learn the new addresses.
void CompactBlock(HeapBlock *block) {
  uint8_t *items = block->items.get();
  uint32_t read = 0, write = 0;
  while (read < block->used) {
    uint8_t *item = items + read;
    // Read before any move, since sliding the item down can overwrite this header, and the step to
    // the next item still needs the size.
    uint32_t size = ItemSize(item);
    if (ItemMark(item) == block->keepMark) {
      ItemMark(item) = 0;
      if (write != read) {
        // Source and target overlap when the gap is smaller than the item, which memcpy would not
        // allow.
        std::memmove(items + write, item, size);
        UpdateOwner(items + write);
      }
      write += size;
    }
    read += size;
  }
  block->used = write;
}

// Moves into `into` the live items of `from` that fit while more than a
// bare header's room remains; each moved item's old copy becomes dead.
void MoveLiveItems(HeapBlock *from, HeapBlock *into) {
  uint8_t *items = from->items.get();
  for (uint32_t read = 0; read < from->used && FreeRoom(into) > kHeapItemHeader - 2;) {
    uint8_t *item = items + read;
    uint32_t size = ItemSize(item);
    // An exact fit is accepted here, unlike in HasRoom. An item too large is skipped while later,
    // smaller ones are still tried, so texts can change their order.
    if (ItemMark(item) == from->keepMark && size <= FreeRoom(into)) {
      uint8_t *moved = into->items.get() + into->used;
      std::memcpy(moved, item, size);
      ItemMark(moved) = 0;
      into->used += size;
      UpdateOwner(moved);
      // Neither keep mark, 0 or 2, equals 1, so the CompactBlock call that follows drops this
      // copy.
      ItemMark(item) = 1;
    }
    read += size;
  }
}
}  // namespace

StringHeap::StringHeap(uint32_t kind) : m_kind(kind) {
  const HeapKind &k = KindOf(kind);
  m_keepMark = k.keepMark;
  m_error = k.error;
  m_first = m_current = NewBlock(k.firstBlock - kBlockRequestSlack, k);
  if (!m_first) RaiseError(107);
}

StringHeap::~StringHeap() {
  for (HeapBlock *block = m_first; block;) {
    HeapBlock *next = block->next;
    delete block;
    block = next;
  }
}

HeapBlock *StringHeap::AddBlock(uint32_t length) {
  if (static_cast<uint64_t>(length) + 46 > INT_MAX) return nullptr;
  uint64_t size = FurtherBlockSize(length, m_first->capacity);
  HeapBlock *block = NewBlock(static_cast<uint32_t>(size), KindOf(m_kind));
  if (!block) return nullptr;
  // The new block goes behind the current one and becomes current itself, so the next allocation
  // tries it first.
  block->next = m_current->next;
  m_current->next = block;
  m_current = block;
  return block;
}

// Tries the cheapest room first: the current block, then compaction for kinds 3 and 7, then the
// whole chain from the front, and a new block last.
char *HeapAllocate(StringHeap &heap, uint32_t length, char **owner) {
  if (HasRoom(heap.m_current, length)) return PlaceItem(heap.m_current, length, owner);
  if (heap.m_kind != 0) {
    // Texts may move here, and those without the keep mark are lost. Holders of kind 3 texts must
    // therefore mark them before allocating, and addresses copied elsewhere are stale afterwards.
    HeapBlock *compacted = CompactHeap(heap);
    if (HasRoom(compacted, length)) return PlaceItem(compacted, length, owner);
  }
  for (HeapBlock *block = heap.m_first; block; block = block->next)
    if (HasRoom(block, length)) return PlaceItem(block, length, owner);
  if (HeapBlock *block = heap.AddBlock(length)) return PlaceItem(block, length, owner);
  if (heap.m_kind != 0) RaiseError(heap.m_error);
  return nullptr;
}

char *HeapAllocateText(StringHeap &heap, const char *text, uint32_t length, char **owner) {
  char *bytes = HeapAllocate(heap, length, owner);
  // A length of 0 leaves no place for the NUL, and length - 1 would wrap to a huge count.
  if (!bytes || length == 0) return bytes;
  std::memcpy(bytes, text, length - 1);
  bytes[length - 1] = 0;
  return bytes;
}

void HeapFree(char *text) { HeapSetMark(text, 1); }

void HeapSetMark(char *text, uint8_t mark) { Bytes(text)[-1] = mark; }

uint8_t HeapMark(const char *text) { return reinterpret_cast<const uint8_t *>(text)[-1]; }

// Changes only the record in the header. The new holder's word is first written when the item
// moves, so the caller must store the address there itself.
void HeapSetOwner(char *text, char **owner) {
  std::memcpy(Bytes(text) - kHeapItemHeader, &owner, sizeof owner);
}

// Survivors end with mark 0, so a kind 3 heap needs fresh marks before every call; a second call
// without them would drop everything.
HeapBlock *CompactHeap(StringHeap &heap) {
  CompactBlock(heap.m_first);
  HeapBlock *previous = heap.m_first;
  while (HeapBlock *block = previous->next) {
    MoveLiveItems(block, previous);
    // Has to follow the move, so that a block whose live items all went to the previous one ends
    // with used 0 and can be unlinked.
    CompactBlock(block);
    if (block->used == 0) {
      // The previous block stays in place, so the next one in the chain is tried against the same
      // remaining room. The first block is never deleted, which keeps m_first valid.
      previous->next = block->next;
      delete block;
    } else {
      previous = block;
    }
  }
  heap.m_current = previous;
  return previous;
}

namespace {
std::unique_ptr<StringHeap> heaps[3];
int HeapIndex(uint32_t kind) { return kind == 0 ? 0 : kind == 3 ? 1 : 2; }
}  // namespace

void InitStringHeaps() {
  for (const HeapKind &k : kHeapKinds) heaps[HeapIndex(k.kind)] = std::make_unique<StringHeap>(k.kind);
}

void FreeStringHeaps() {
  for (auto &heap : heaps) heap.reset();
}

// Valid only between InitStringHeaps and FreeStringHeaps, as the pointer is not checked.
StringHeap &GetStringHeap(uint32_t kind) { return *heaps[HeapIndex(kind)]; }

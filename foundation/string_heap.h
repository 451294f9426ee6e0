// String heaps: long-lived texts kept in chains of blocks, one heap per kind.
// Kind 0 holds the name table's texts and only grows; kinds 3 (file names
// kept for commands) and 7 (function-key commands) free texts by marking them
// and get the room back by compaction, which slides the live texts down and
// tells each text's holder its new address. Every item records its holder:
// the word that keeps the text's address.
#pragma once

#include <cstdint>
#include <memory>

// An item: its holder (8 bytes), its length (32-bit), its mark (8-bit), then
// the bytes. The address handed out is that of the bytes; the mark is the
// byte just before them.
constexpr uint32_t kHeapItemHeader = 13;
// What a block keeps besides its items; a block's capacity is its size less
// this.
constexpr uint32_t kHeapBlockHeader = 21;

struct HeapBlock {
  HeapBlock *next = nullptr;
  uint32_t used = 0;  // where the next item goes, from the start of the items
  uint32_t capacity = 0;
  std::unique_ptr<uint8_t[]> items;
  uint32_t kind = 0;
  uint8_t keepMark = 0;
};

class StringHeap {
 public:
  // The heap of `kind` (0, 3 or 7) with its first block; raises 107 when
  // the block cannot be had.
  explicit StringHeap(uint32_t kind);
  ~StringHeap();
  StringHeap(const StringHeap &) = delete;
  StringHeap &operator=(const StringHeap &) = delete;

  uint32_t Kind() const { return m_kind; }
  uint8_t KeepMark() const { return m_keepMark; }
  HeapBlock *First() const { return m_first; }
  HeapBlock *Current() const { return m_current; }

 private:
  friend char *HeapAllocate(StringHeap &heap, uint32_t length, char **owner);
  friend HeapBlock *CompactHeap(StringHeap &heap);
  HeapBlock *AddBlock(uint32_t length);

  uint32_t m_kind;
  uint8_t m_keepMark;
  int m_error;  // raised when a kind 3 or 7 heap has no room
  HeapBlock *m_first = nullptr;
  HeapBlock *m_current = nullptr;
};

// Room for `length` bytes recorded with its holder; null when no block can be
// had (kind 0; the other kinds raise their error).
char *HeapAllocate(StringHeap &heap, uint32_t length, char **owner);
// `HeapAllocate` of `length` bytes, then length - 1 bytes of text and a NUL.
char *HeapAllocateText(StringHeap &heap, const char *text, uint32_t length, char **owner);
// Marks the item free; its room comes back at the heap's next compaction.
void HeapFree(char *text);
// Sets an item's mark: the holders of a kind-3 heap mark their live items
// with the heap's keep mark before a compaction.
void HeapSetMark(char *text, uint8_t mark);
uint8_t HeapMark(const char *text);
// Records a new holder of the item.
void HeapSetOwner(char *text, char **owner);
// Compacts a heap (kinds 3 and 7); returns its new current block.
HeapBlock *CompactHeap(StringHeap &heap);

// The heaps of the run time, one per kind; created at start-up.
void InitStringHeaps();
void FreeStringHeaps();
StringHeap &GetStringHeap(uint32_t kind);

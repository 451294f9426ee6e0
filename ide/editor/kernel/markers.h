// Markers: numbered positions in a line store that follow its edits. Slots
// 0-5 are fixed (scratch cursor, previous position, block start and end,
// temporary start and end); numbers from 6 are bookmarks and the host's own.
// Entries live in 64-entry blocks in creation order; every change of the
// store's text moves every marker and the host's registered position lists
// in one pass.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_storage.h"
#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

enum MarkerSlot : int32_t {
  kSlotScratch = 0,
  kSlotPrevious = 1,
  kSlotBlockStart = 2,
  kSlotBlockEnd = 3,
  kSlotTempStart = 4,
  kSlotTempEnd = 5,
  kFirstDynamicMarker = 6,
};

class Markers {
 public:
  explicit Markers(Storage &storage) : storage_(storage) { ResetMarkers(); }
  ~Markers() { ClearMarkers(); }
  Markers(const Markers &) = delete;
  Markers &operator=(const Markers &) = delete;

  // Frees the further blocks, unsets every slot, forgets client lists.
  void ClearMarkers();
  int32_t Add(TextPos position);
  TextPos Get(int32_t number) const;
  void Set(int32_t number, TextPos position);
  void Remove(int32_t number);
  int32_t NextId() const { return nextId_; }

  // Client position lists (opcodes 103, 104). The list lives in the host:
  // uint16 count, then entries stride bytes apart, each {uint16 column, int32 line}.
  void AddClientList(void *list, int32_t lostValue, uint8_t columnsAreOffsets, uint8_t zeroBasedLines,
                     int16_t stride, PositionListCallback callback, void *user);
  void RemoveClientList(void *list);

  // Adjustments after a change of the store's text (positions are offsets).
  void CharsInserted(TextPos position, int32_t count);
  void LineSplit(TextPos position);
  void LinesJoined(TextPos position);
  void RangeDeleted(TextPos start, TextPos end);
  void RangeInserted(TextPos position, TextPos from, TextPos to);

 private:
  static constexpr int kBlockEntries = 64;
  static constexpr int kClientLists = 5;
  struct Entry {
    TextPos position;
    int32_t number;
  };
  struct Block {
    Block *next;
    int16_t count;
    Entry entries[kBlockEntries];
  };
  struct ClientList {
    uint8_t *list = nullptr;
    int32_t lostValue = 0;
    uint8_t columnsAreOffsets = 0;
    uint8_t zeroBasedLines = 0;
    int16_t stride = 0;
    PositionListCallback callback = nullptr;
    void *user = nullptr;
  };
  // A rule maps a position to its new place; lost marks a client entry that
  // falls inside a deleted multi-line range.
  template <typename Rule>
  void Adjust(Rule rule);
  void ResetMarkers();
  Entry *Find(int32_t number) const;

 protected:
  Storage &storage_;

 private:
  Block first_{};
  Block *lastBlock_ = &first_;
  mutable Block *findCache_ = &first_;
  int32_t nextId_ = kFirstDynamicMarker;
  ClientList clientLists_[kClientLists];
};

}  // namespace edit_kernel

// Markers: the marker table, its lookup through a cached block, and the
// adjustment rules that move every marker and client position after an edit.
#include "ide/editor/kernel/markers.h"

#include <cstring>

namespace edit_kernel {

// Keeps numbered positions in a linked list of blocks, the first of which is part of the object
// and holds the fixed slots at the index equal to their number. Numbers rise through the list,
// which lets Find skip whole blocks by their last entry and start from the block it found last.
// The edit methods each supply a rule to Adjust, which applies it to the set markers and then to
// the host's lists.
void Markers::ResetMarkers() {
  first_.next = nullptr;
  first_.count = kFirstDynamicMarker;
  for (int32_t slot = 0; slot < kFirstDynamicMarker; ++slot) first_.entries[slot] = {TextPos{}, slot};
  lastBlock_ = findCache_ = &first_;
  nextId_ = kFirstDynamicMarker;
  for (ClientList &client : clientLists_) client = ClientList{};
}

void Markers::ClearMarkers() {
  for (Block *block = first_.next; block;) {
    Block *next = block->next;
    storage_.Free(block, sizeof(Block));
    block = next;
  }
  // Also points lastBlock_ and findCache_ back at the first block, as they may refer to blocks
  // just freed.
  ResetMarkers();
}

int32_t Markers::Add(TextPos position) {
  // Only the last block is filled; gaps left by removals in earlier ones stay, which keeps the
  // numbers in rising order.
  if (lastBlock_->count == kBlockEntries) {
    auto *block = static_cast<Block *>(storage_.Allocate(sizeof(Block)));
    if (!block) RaiseKernelError(kErrOutOfMemory);
    block->next = nullptr;
    block->count = 0;
    lastBlock_->next = block;
    lastBlock_ = block;
  }
  lastBlock_->entries[lastBlock_->count++] = {position, nextId_};
  return nextId_++;
}

// Returns null for a number that is negative, removed or not yet given out. For other than fixed
// slots, success leaves findCache_ on the entry's block, which Remove relies on.
Markers::Entry *Markers::Find(int32_t number) const {
  if (number < 0) return nullptr;
  if (number < kFirstDynamicMarker) return const_cast<Entry *>(&first_.entries[number]);
  Block *block = findCache_;
  bool inCache = block->count > 0 && block->entries[0].number <= number &&
                 block->entries[block->count - 1].number >= number;
  if (!inCache) {
    // Without removals, the first block holds 0-63 and the next 64-127. With the first cached, 70
    // starts the walk at the second; a number below the cached range starts again from the front.
    bool below = block->count == 0 || number < block->entries[0].number;
    block = below ? const_cast<Block *>(&first_) : block->next;
    while (block && (block->count == 0 || block->entries[block->count - 1].number < number)) block = block->next;
    if (!block) return nullptr;
    findCache_ = block;
  }
  for (int i = 0; i < block->count; ++i)
    if (block->entries[i].number == number) return &block->entries[i];
  return nullptr;
}

TextPos Markers::Get(int32_t number) const {
  const Entry *entry = Find(number);
  return entry ? entry->position : TextPos{};
}

void Markers::Set(int32_t number, TextPos position) {
  if (Entry *entry = Find(number)) entry->position = position;
}

void Markers::Remove(int32_t number) {
  // Fixed slots are only unset, never taken out, because Find uses their number as an index.
  if (number >= 0 && number < kFirstDynamicMarker) {
    first_.entries[number].position = TextPos{};
    return;
  }
  Entry *entry = Find(number);
  if (!entry) return;
  Block *block = findCache_;
  int index = static_cast<int>(entry - block->entries);
  // Close the gap by shifting rather than swapping, so the numbers stay in order.
  std::memmove(&block->entries[index], &block->entries[index + 1], (block->count - index - 1) * sizeof(Entry));
  --block->count;
  if (block->count == 0 && block != &first_) {
    Block *previous = &first_;
    while (previous->next != block) previous = previous->next;
    previous->next = block->next;
    // Both pointers must leave the block before it is freed, or the next Add or Find would use
    // released memory.
    if (lastBlock_ == block) lastBlock_ = previous;
    findCache_ = &first_;
    storage_.Free(block, sizeof(Block));
  }
  // Only the newest number is given out again. Reusing 7 while 8 exists would break the rising
  // order.
  if (number == nextId_ - 1) --nextId_;
}

void Markers::AddClientList(void *list, int32_t lostValue, uint8_t columnsAreOffsets, uint8_t zeroBasedLines,
                            int16_t stride, PositionListCallback callback, void *user) {
  // A null list marks a free place. With all five taken, the call registers nothing.
  for (ClientList &client : clientLists_) {
    if (client.list) continue;
    client = {static_cast<uint8_t *>(list), lostValue, columnsAreOffsets, zeroBasedLines, stride, callback, user};
    return;
  }
}

void Markers::RemoveClientList(void *list) {
  for (ClientList &client : clientLists_)
    if (client.list == list) client = ClientList{};
}

// Applies one rule to every set position. Client entries are first brought to offsets from 0 and
// lines from 1, then converted back, so rules know a single form.
template <typename Rule>
void Markers::Adjust(Rule rule) {
  for (Block *block = &first_; block; block = block->next)
    for (int i = 0; i < block->count; ++i) {
      TextPos &position = block->entries[i].position;
      if (position.line != 0) rule(position, false);
    }
  for (ClientList &client : clientLists_) {
    if (!client.list) continue;
    uint16_t count;
    std::memcpy(&count, client.list, 2);
    bool changed = false;
    for (uint16_t i = 0; i < count; ++i) {
      uint8_t *at = client.list + 2 + static_cast<int32_t>(i) * client.stride;
      uint16_t column;
      int32_t line;
      // Copied bytewise because host entries may be unaligned: with a stride of 6, the second
      // entry's line lies at byte 10.
      std::memcpy(&column, at, 2);
      std::memcpy(&line, at + 2, 4);
      TextPos position{static_cast<int16_t>(client.columnsAreOffsets ? column : column - 1),
                       client.zeroBasedLines ? line + 1 : line};
      rule(position, true);
      uint16_t newColumn = static_cast<uint16_t>(client.columnsAreOffsets ? position.column : position.column + 1);
      int32_t newLine = position.line == 0 ? client.lostValue
                                           : (client.zeroBasedLines ? position.line - 1 : position.line);
      if (newColumn != column || newLine != line) {
        changed = true;
        std::memcpy(at, &newColumn, 2);
        std::memcpy(at + 2, &newLine, 4);
      }
    }
    // The host is called once per changed list, after all its entries are up to date.
    if (changed && client.callback) client.callback(client.list, client.user);
  }
}

// A position exactly at the insertion moves too, so it stays in front of the same character.
void Markers::CharsInserted(TextPos at, int32_t count) {
  Adjust([&](TextPos &p, bool) {
    if (p.line == at.line && p.column >= at.column) p.column = static_cast<int16_t>(p.column + count);
  });
}

void Markers::LineSplit(TextPos at) {
  Adjust([&](TextPos &p, bool) {
    if (p.line == at.line && p.column >= at.column) {
      p.column = static_cast<int16_t>(p.column - at.column);
      ++p.line;
    } else if (p.line > at.line) {
      ++p.line;
    }
  });
}

// The argument is the join point, the old end of the upper line. Joining "abc" and "defg" at {3,1}
// takes {2,2} to {5,1}.
void Markers::LinesJoined(TextPos at) {
  Adjust([&](TextPos &p, bool) {
    if (p.line == at.line + 1) {
      p.column = static_cast<int16_t>(p.column + at.column);
      p.line = at.line;
    } else if (p.line > at.line + 1) {
      --p.line;
    }
  });
}

void Markers::RangeDeleted(TextPos start, TextPos end) {
  bool multiLine = end.line != start.line;
  Adjust([&](TextPos &p, bool isClient) {
    if (ComparePositions(p, start) < 0) return;
    // The end is exclusive. Markers inside collapse to the start, as do client entries when the
    // deletion stays within one line.
    if (ComparePositions(p, end) < 0) {
      if (isClient && multiLine) p.line = 0;  // lost: the host's list gets its lost value
      else p = start;
    } else if (p.line == end.line) {
      // Text after the deletion joins the start line: deleting {2,5} to {3,7} takes {9,7} to
      // {8,5}, since 9 + 2 - 3 = 8.
      p.column = static_cast<int16_t>(p.column + start.column - end.column);
      p.line = start.line;
    } else {
      p.line -= end.line - start.line;
    }
  });
}

void Markers::RangeInserted(TextPos at, TextPos from, TextPos to) {
  Adjust([&](TextPos &p, bool) {
    if (ComparePositions(p, at) < 0) return;
    // The column comes first, because the test needs the line before it moves. With at and from
    // {2,5} and to {3,7}, {8,5} becomes {9,7}, the reverse of the deletion above.
    if (p.line == at.line) p.column = static_cast<int16_t>(p.column + to.column - from.column);
    p.line += to.line - from.line;
  });
}

}  // namespace edit_kernel

// A code block's record in a program's block table: where the block lies in
// its object file and, while it is loaded, its code buffer in the
// loaded-code table. The compiler's block table, the object-file reader and
// the interpreter's block switching share this record; a loaded block's
// table entry points back at it, so that evicting the buffer marks the block
// as not loaded and the next entry into it reads it again.
#pragma once

#include "script/compiler/loaded_code_table.h"

#include <cstdint>
#include <cstring>

struct BlockRecord {
  int32_t fileOffset = 0;   // the block's code in its object file
  uint8_t *code = nullptr;  // the first code byte while loaded
  uint16_t capacity = 0;    // bytes from `code` to the buffer's end, where the pool ends
  uint16_t codeSize = 0;
  uint16_t poolSize = 0;
  uint8_t loaded = 0;
  // A program file's block: its uses are counted and its buffer is pinned
  // while it is in use.
  uint8_t tracked = 0;
  int8_t blockNumber = 0;
  int8_t useCount = 0;
};

// The loaded-code entry of a loaded block: the buffer's first word, just
// before the code.
inline int LoadedBlockEntry(const BlockRecord &record) {
  uint32_t entry = 0;
  std::memcpy(&entry, record.code - kLoadedCodeHeader, sizeof entry);
  return static_cast<int>(entry);
}
// Gives a loaded block's buffer back to the loaded-code table; the record
// keeps its file offset and block number.
void UnloadBlock(BlockRecord &record);
// The eviction routine of a loaded block's entry, whose back reference is
// the block's record.
void EvictLoadedBlock(int entry);

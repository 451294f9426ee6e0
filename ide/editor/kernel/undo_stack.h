// UndoStk: the stack of undo records of one kernel instance. Records are
// framed [size][record][size] in a doubly linked chain of 4096-byte chunks so
// the stack walks both ways; a record never spans chunks, its size bytes may.
// Records form groups (one command each); undo and redo walk whole groups,
// with group undo merging neighbouring groups of one class.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_storage.h"
#include "ide/editor/kernel/undo_records.h"

namespace edit_kernel {

struct KernelStatus;

class UndoStk {
 public:
  UndoStk(EditKernel &kernel, KernelStatus &status, Storage &storage)
      : kernel_(kernel), status_(status), storage_(storage) {}
  ~UndoStk() { FreeChunks(); }
  UndoStk(const UndoStk &) = delete;
  UndoStk &operator=(const UndoStk &) = delete;

  // Room for a record of size bytes; the caller writes it (header first,
  // through StartRecord). Drops the redoable records first.
  uint8_t *Push(uint8_t size);
  // Makes sure a record of size bytes can then be pushed without an
  // allocation, for a change made before its record is known.
  void Reserve(uint8_t size);
  // Fills a record's head: first of its group when a group is pending.
  UndoHead StartRecord(uint8_t kind);
  template <typename Record>
  void PushRecord(const Record &record) {
    WriteRecord(Push(sizeof(Record)), record);
  }

  bool CanUndo() const;
  bool CanRedo() const;
  void BeginGroup();
  void CloseGroup();
  // dir 0 undo, 1 redo, 2 discard; false when nothing could be walked.
  bool Walk(int dir, bool merge);
  void DropOldestGroup();
  void Reset();

  // Records are made only while enabled and no walk runs.
  bool Recording() const { return undoEnabled && !replaying; }

  bool undoEnabled = true;
  bool replaying = false;
  // Pending from the start and again after each close, so a command string
  // without its own BeginUndoGroup still forms a group of its own.
  bool groupPending = true;
  bool groupOpen = false;

 private:
  void DropRedo();
  struct Chunk {
    Chunk *previous;
    Chunk *next;
    uint8_t *endOfData;
    uint8_t *Data() { return reinterpret_cast<uint8_t *>(this + 1); }
    uint8_t *Limit() { return reinterpret_cast<uint8_t *>(this) + kChunkBytes; }
  };
  struct Position {
    Chunk *chunk = nullptr;
    uint8_t *at = nullptr;
    bool operator==(const Position &) const = default;
  };
  static constexpr uint32_t kChunkBytes = 4096;

  Chunk *NewChunk(Chunk *previous);
  uint8_t *DataEnd(Chunk *chunk) const { return chunk == top_.chunk ? top_.at : chunk->endOfData; }
  // The same place, written at the start of the next chunk when it stands at
  // the end of a closed one, so that positions compare equal.
  Position Normalised(Position p) const;
  bool Same(Position a, Position b) const { return Normalised(a) == Normalised(b); }
  void NextChunkForWrite();
  void WriteByte(uint8_t byte);
  void StepForward(Position &p);
  void StepBack(Position &p);
  void FreeChunksAfter(Chunk *chunk);
  void FreeChunks();

  EditKernel &kernel_;
  KernelStatus &status_;
  Storage &storage_;
  Chunk *first_ = nullptr;
  Position current_, top_, bottom_;
  uint8_t *record_ = nullptr;
};

}  // namespace edit_kernel

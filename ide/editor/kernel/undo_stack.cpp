// UndoStk: chunked record framing, grouping, the undo/redo/discard walk and
// the limit on kept groups.
#include "ide/editor/kernel/undo_stack.h"

#include "ide/editor/kernel/kernel_status.h"

namespace edit_kernel {

UndoStk::Chunk *UndoStk::NewChunk(Chunk *previous) {
  auto *chunk = static_cast<Chunk *>(storage_.Allocate(kChunkBytes));
  if (!chunk) RaiseKernelError(kErrOutOfMemory);
  chunk->previous = previous;
  chunk->next = nullptr;
  chunk->endOfData = chunk->Data();
  if (previous) previous->next = chunk;
  return chunk;
}

// The end of a chunk's data and the start of the next chunk are the same place; this picks the
// later form. The top chunk is left alone, since a chunk after it can be an empty spare.
UndoStk::Position UndoStk::Normalised(Position p) const {
  while (p.chunk && p.chunk != top_.chunk && p.chunk->next && p.at == p.chunk->endOfData)
    p = {p.chunk->next, p.chunk->next->Data()};
  return p;
}

void UndoStk::NextChunkForWrite() {
  // A chunk may be left before it is full, so its real end is noted for the steps that cross it
  // later.
  current_.chunk->endOfData = current_.at;
  Chunk *next = current_.chunk->next ? current_.chunk->next : NewChunk(current_.chunk);
  current_ = {next, next->Data()};
}

void UndoStk::WriteByte(uint8_t byte) {
  if (current_.at == current_.chunk->Limit()) NextChunkForWrite();
  *current_.at++ = byte;
}

// Gets the memory for a coming record ahead of time: size 20 needs 22 bytes with its two size
// bytes, so with 21 left a spare chunk is linked.
void UndoStk::Reserve(uint8_t size) {
  DropRedo();
  uint32_t room = static_cast<uint32_t>(current_.chunk->Limit() - current_.at);
  if (room < static_cast<uint32_t>(size) + 2 && !current_.chunk->next) NewChunk(current_.chunk);
}

void UndoStk::DropRedo() {
  if (!first_) {
    first_ = NewChunk(nullptr);
    current_ = top_ = bottom_ = {first_, first_->Data()};
  }
  if (!Same(current_, top_)) {
    Position keep = current_;
    replaying = true;
    while (!Same(current_, top_)) {
      // Each undone record is discarded to free what it owns. top_ moves only afterwards, because
      // it ends the loop and the steps depend on it.
      StepForward(current_);
      ApplyUndoRecord(kernel_, record_, kUndoModeDiscard);
    }
    replaying = false;
    current_ = keep;
    top_ = current_;
    FreeChunksAfter(current_.chunk);
  }
}

// A frame is the size, the record and the size again, so it can be stepped over from either end.
// The record itself is never split: with size 20 and 15 bytes left, the first size byte stays here
// and the rest goes to the next chunk. The caller fills the returned bytes.
uint8_t *UndoStk::Push(uint8_t size) {
  DropRedo();
  // The frame may need the next chunk: have it before anything is written,
  // so a failed allocation leaves the stack as it was.
  uint32_t room = static_cast<uint32_t>(current_.chunk->Limit() - current_.at);
  if (room < static_cast<uint32_t>(size) + 2 && !current_.chunk->next) NewChunk(current_.chunk);
  WriteByte(size);
  if (current_.chunk->Limit() - current_.at < size) NextChunkForWrite();
  uint8_t *record = current_.at;
  current_.at += size;
  WriteByte(size);
  top_ = current_;
  return record;
}

UndoHead UndoStk::StartRecord(uint8_t kind) {
  UndoHead head{kind, 0, status_.undoClass};
  if (groupPending) {
    head.flags = kUndoFirstOfGroup;
    groupPending = false;
    groupOpen = true;
  }
  return head;
}

// Moves p over one frame and points record_ at its record. A chunk can end before either size byte
// or before the record, so there are three checks, matching the jumps in Push.
void UndoStk::StepForward(Position &p) {
  if (p.at == DataEnd(p.chunk)) p = {p.chunk->next, p.chunk->next->Data()};
  uint8_t size = *p.at++;
  if (DataEnd(p.chunk) - p.at < size) p = {p.chunk->next, p.chunk->next->Data()};
  record_ = p.at;
  p.at += size;
  if (p.at == DataEnd(p.chunk) && p.chunk != top_.chunk) p = {p.chunk->next, p.chunk->next->Data()};
  ++p.at;
}

// The mirror of StepForward, starting from the trailing size byte.
void UndoStk::StepBack(Position &p) {
  auto toPreviousEnd = [&] {
    if (!p.chunk->previous) RaiseKernelError(kErrUndoUnderflow);
    p = {p.chunk->previous, DataEnd(p.chunk->previous)};
  };
  if (p.at == p.chunk->Data()) toPreviousEnd();
  uint8_t size = *--p.at;
  if (p.at == p.chunk->Data()) toPreviousEnd();
  p.at -= size;
  record_ = p.at;
  if (p.at == p.chunk->Data()) toPreviousEnd();
  --p.at;
}

bool UndoStk::CanUndo() const { return first_ && !Same(current_, bottom_); }
bool UndoStk::CanRedo() const { return first_ && !Same(current_, top_); }

void UndoStk::BeginGroup() {
  if (!undoEnabled) return;
  groupPending = true;
  groupOpen = false;
}

void UndoStk::CloseGroup() {
  if (!undoEnabled) return;
  if (CanUndo() && !CanRedo()) {
    // Steps on a copy, so that only record_ moves and the stack position stays.
    Position p = current_;
    StepBack(p);
    record_[1] |= kUndoLastOfGroup;  // flags byte of the head
  }
  if (!status_.inMacroUndo) {
    // At the limit the new group takes the place of the oldest: with 3 of 3 kept, one is dropped
    // and the count stays 3.
    if (status_.undoGroups < status_.undoLimit) ++status_.undoGroups;
    else DropOldestGroup();
  }
  groupOpen = false;
  groupPending = true;
  status_.classOverride = 0;
}

// Walks back for dir 0 and forward for redo and discard. The first record decides the extent: a
// whole macro, a run of groups with matching class, or one group.
bool UndoStk::Walk(int dir, bool merge) {
  bool backwards = dir == 0;
  if (backwards ? !CanUndo() : !CanRedo()) return false;
  uint8_t stop = backwards ? kUndoFirstOfGroup : kUndoLastOfGroup;
  uint8_t entering = backwards ? kUndoLastOfGroup : kUndoFirstOfGroup;
  auto canStep = [&] { return backwards ? CanUndo() : CanRedo(); };
  auto step = [&] { backwards ? StepBack(current_) : StepForward(current_); };
  replaying = true;
  step();
  uint8_t flags = record_[1];
  if (flags & kUndoMacroBracket) {
    for (;;) {
      ApplyUndoRecord(kernel_, record_, dir);
      if ((record_[1] & stop) && (record_[1] & kUndoMacroBracket)) break;
      if (!canStep()) break;
      step();
    }
  } else if (merge) {
    uint8_t firstClass = record_[2];
    for (;;) {
      ApplyUndoRecord(kernel_, record_, dir);
      if (!canStep()) break;
      Position before = current_;
      step();
      if (record_[1] & entering) {
        uint8_t cls = record_[2];
        // The step was a look ahead into the next group. If its class does not fit, the position
        // goes back and that group stays for the next walk.
        if (cls == kClassNone || (cls != kClassAny && cls != firstClass)) {
          current_ = before;
          break;
        }
      }
    }
  } else {
    for (;;) {
      ApplyUndoRecord(kernel_, record_, dir);
      if (record_[1] & stop) break;
      if (!canStep()) break;
      step();
    }
  }
  replaying = false;
  return true;
}

void UndoStk::DropOldestGroup() {
  if (!CanUndo() && !CanRedo()) return;
  Position keep = current_;
  bool couldUndo = CanUndo();
  current_ = bottom_;
  Walk(2, false);
  // Both positions move on to the later chunk where they can, so that neither points into a chunk
  // freed below.
  bottom_ = Normalised(current_);
  keep = Normalised(keep);
  while (first_ != bottom_.chunk) {
    Chunk *next = first_->next;
    storage_.Free(first_, kChunkBytes);
    first_ = next;
  }
  first_->previous = nullptr;
  if (couldUndo) current_ = keep;
  else current_ = Normalised(current_);
}

void UndoStk::FreeChunksAfter(Chunk *chunk) {
  for (Chunk *next = chunk->next; next;) {
    Chunk *following = next->next;
    storage_.Free(next, kChunkBytes);
    next = following;
  }
  chunk->next = nullptr;
}

// Frees memory only; no record is discarded. The next push makes a first chunk again through
// DropRedo.
void UndoStk::FreeChunks() {
  for (Chunk *chunk = first_; chunk;) {
    Chunk *next = chunk->next;
    storage_.Free(chunk, kChunkBytes);
    chunk = next;
  }
  first_ = nullptr;
  current_ = top_ = bottom_ = Position{};
}

void UndoStk::Reset() {
  FreeChunks();
  undoEnabled = true;
  replaying = false;
  groupPending = true;
  groupOpen = false;
}

}  // namespace edit_kernel

// The value stack: the cells the interpreter computes on, with the call
// frames between them. Every cell below the stack pointer owns what it holds;
// popping a cell releases it. Room is counted in the system's sizes (20
// bytes a cell, 53 and the name's length a frame) against 16 KB, so a full
// stack raises error 148 where the system's would, and a pop below the
// current frame raises 147.
#pragma once

#include "foundation/var.h"
#include "script/vm/registers.h"

#include <cstdint>

// Made once at start-up (error 107 without memory) and freed at shutdown.
void AllocValueStack();
void FreeValueStack();

// The bytes of the 16 KB the cells and frames take.
inline uint32_t ValueStackUsed() {
  const InterpreterRegisters &r = Registers();
  return kCellBytes * static_cast<uint32_t>(r.sp - r.stackBase) + r.frameBytes;
}
// The bytes of the 16 KB still free; every call asks.
inline uint32_t ValueStackRoom() {
  const uint32_t used = ValueStackUsed();
  return used < kValueStackBytes ? kValueStackBytes - used : 0;
}
// Recomputes the push limit after the frames changed (each push and pop of
// a frame).
// A push is refused when 20 bytes or less would be left: the cell count
// must stay below ceil((16384 - 20 - frame bytes) / 20).
inline uint32_t PushLimitCells(uint32_t frameBytes) {
  const auto room = static_cast<int32_t>(kValueStackBytes - kCellBytes) - static_cast<int32_t>(frameBytes);
  return room > 0 ? (static_cast<uint32_t>(room) + kCellBytes - 1) / kCellBytes : 0;
}
inline void UpdatePushLimit() {
  InterpreterRegisters &r = Registers();
  const uint32_t cells = PushLimitCells(r.frameBytes);
  r.pushLimit = r.stackBase + cells;
  const uint32_t room = kValueStackBytes - kCellBytes - r.frameBytes;
  r.pushSlack = cells ? kCellBytes * cells - room : 0;
}

// Raises error 148: the stack is full.
[[noreturn]] void RaiseStackFull();
// The cell at `sp` as the new top, logical false until its pusher fills it
// (every cell below the stack pointer is a value); the caller checked the
// room.
inline CVar *NewTopCell(CVar *&sp) {
  CVar *cell = sp++;
  cell->tag = TAG_LOGICAL;
  cell->w0.n = 0;
  cell->marks = 0;
  cell->readOnly = 0;
  return cell;
}
// A new top cell; error 148 when 20 bytes or less are left.
inline CVar *PushValueSlot() {
  InterpreterRegisters &r = Registers();
  if (r.sp >= r.pushLimit) RaiseStackFull();
  return NewTopCell(r.sp);
}
void PushRawInt(int32_t n);
// Pushes a copy of the cell with a reference of its own (watched mark and
// read-only byte cleared: the copy is a cell of its own).
void PushCopy(const CVar &cell);

// Releases the top and pops it; error 147 past the current frame. The popped
// cell is readable (released) until the next push.
CVar *PopValue();
// The same without the check.
inline void DropTop() {
  CVar &top = *--Registers().sp;
  if (CVar::HoldsReference(top)) CVar::Release(top);
}
// Copies `from` into the fresh cell `to` with a reference of its own; the
// copy is a cell of its own (watched mark and read-only byte cleared).
inline void CopyValue(CVar &to, const CVar &from) {
  to = from;
  if (CVar::HoldsReference(to)) CVar::AddRefOwned(to);
  to.marks &= kMarkTextNotOwned;
  to.readOnly = 0;
}
// Releases and pops n cells; error 147 when the frame holds fewer.
void DropValues(int n);
// Releases and pops cells until the stack pointer is `to`.
void DropValuesTo(CVar *to);
// Releases and pops what a native built-in has read (down to the argument
// cursor).
void DropToArgMark();
// The top converted to a string in place (error 163 for other values); error
// 147 on an empty frame.
CVar &PopTopString();
const char *PopTopText();

// Strings on the stack whose text they do not own and that lies in
// [begin, end) (the constant pool of a code buffer about to be freed) get
// texts of their own.
void OwnTextsIn(const uint8_t *begin, const uint8_t *end);

inline CVar &Top() { return Registers().sp[-1]; }
inline CVar &Below(int n) { return Registers().sp[-1 - n]; }
// The number of cells the current frame holds.
inline int FrameValueCount() {
  const InterpreterRegisters &r = Registers();
  return static_cast<int>(r.sp - r.fp->base);
}

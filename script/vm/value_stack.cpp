// The value stack's area, its room in the system's sizes, and the pushes
// and pops every handler uses.
#include "script/vm/value_stack.h"

#include "foundation/runtime_error.h"
#include "script/vm/call_frames.h"
#include "script/vm/conversions.h"
#include "foundation/interpreter_exceptions.h"

#include <new>

namespace {
// Owns the stack's area, while the registers hold only pointers into it. AllocValueStack sets both
// up, the push and pop functions then move sp, and FreeValueStack drops the values left and resets
// both.
CVar *cells = nullptr;
}  // namespace

void AllocValueStack() {
  FreeValueStack();
  cells = new (std::nothrow) CVar[kValueStackCells]();
  // FreeValueStack has already nulled the registers, so a failure here leaves none of them
  // pointing into the deleted cells.
  if (!cells || !AllocFrameTable()) {
    delete[] cells;
    cells = nullptr;
    RaiseError(107);
    return;
  }
  InterpreterRegisters &r = Registers();
  r.stackBase = cells;
  r.sp = cells;
  r.frameBytes = 0;
  r.fp = OutermostFrame();
  r.fp->base = r.fp->returnTop = cells;
  UpdatePushLimit();
}

void FreeValueStack() {
  InterpreterRegisters &r = Registers();
  // Must come before the delete, while sp still points into the area.
  if (cells) DropValuesTo(cells);
  delete[] cells;
  cells = nullptr;
  FreeFrameTable();
  r.stackBase = r.sp = r.pushLimit = nullptr;
  r.fp = nullptr;
  r.frameBytes = 0;
}

void RaiseStackFull() {
  RaiseError(148);
  throw CEndIntExecException(kEndExecSkipStatement);
}

void PushRawInt(int32_t n) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_RAW;
  cell->w0.n = n;
}

void PushCopy(const CVar &from) { CopyValue(*PushValueSlot(), from); }

// The pointer returned is to the cell just vacated.
CVar *PopValue() {
  InterpreterRegisters &r = Registers();
  if (r.sp <= r.fp->base) {
    RaiseError(147);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  DropTop();
  return r.sp;
}

void DropValues(int n) {
  InterpreterRegisters &r = Registers();
  // Measured from the bottom of the whole stack, not the frame's base: with 3 cells in use, n = 4
  // raises the error before anything is dropped.
  if (n > r.sp - r.stackBase) {
    RaiseError(147);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  while (n-- > 0) DropTop();
}

void DropValuesTo(CVar *to) {
  InterpreterRegisters &r = Registers();
  while (r.sp > to) DropTop();
}

void DropToArgMark() { DropValuesTo(Registers().argCursor); }

void OwnTextsIn(const uint8_t *begin, const uint8_t *end) {
  const InterpreterRegisters &r = Registers();
  if (!r.stackBase) return;
  // Covers the cells of all frames; a text counts by its start address, with end excluded.
  for (CVar *cell = r.stackBase; cell < r.sp; ++cell) {
    if (!CVar::IsStringTag(cell->tag) || !(cell->marks & 1)) continue;
    const auto *text = reinterpret_cast<const uint8_t *>(cell->w12.text.text);
    if (text >= begin && text < end) CVar::MakeUnique(*cell);
  }
}

// Checks the current frame only, and does no DropTop itself.
CVar &PopTopString() {
  if (FrameValueCount() <= 0) {
    RaiseError(147);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  return ValueToString(Top());
}

const char *PopTopText() { return CVar::TextRecordOf(PopTopString())->text; }

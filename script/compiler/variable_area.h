// The variable area: the pool of single variable cells that name-table
// entries point at, the shared values every string, date and null cell
// refers to, and the built-in variables made at start-up.
#pragma once

#include "foundation/shared_values.h"  // the shared values the area makes
#include "foundation/var.h"

#include <cstdint>

class ISupports;

// Pool cells come in blocks of 501 cells from the cell allocator: cell 0
// links to the next block, cells 1 to 500 serve as variables.
constexpr uint32_t kPoolBlockCells = 501;
constexpr int32_t kPoolCellsPerBlock = 500;

// Releases the cell's contents and returns it to the pool; a watched cell's
// observer is told that the cell is gone.
void FreeVarCell(CVar *cell);
int32_t VarCellsInUse();
int32_t VarPoolSize();

// Start-up, in this order, after the name table: the pool's first block and
// the shared cells, then (later) the built-in variables and shared objects.
void InitVariableArea();
void InitBuiltinVariables();
// The run time's clean-up, before the object model goes: every variable
// that holds an object lets go of it (and becomes false), so the objects end
// while their classes still answer.
void ReleaseVariableObjects();
// The run time's final clean-up: frees the pool with every variable in it and
// the shared values. Names bound to pool cells are left pointing at them.
void FreeVariableArea();


CVar &NullValueCell();
CVar &MinusOneCell();
// Where conversions fetch member values.
CVar *ScratchResultCell();
// The area's record: global so that the questions every call asks (`this`,
// `form`, the `with` object) are inline.
struct VariableArea {
  CVar *chainHead = nullptr;  // cell 1 of the first pool block
  CVar *freeHead = nullptr;
  int32_t inUse = 0;
  int32_t poolSize = 0;
  CVar nullCell{};
  CVar minusOne{};
  CVar scratch{};
  CVar withCell{};
  int16_t thisId = -1;
  int16_t formId = -1;
  int16_t formClassId = -1;
};
[[gnu::visibility("hidden")]] extern VariableArea theVariableArea;  // hidden: only the program links it

CVar *AllocVarCellGrowing();
// The free list's head, or null when the pool must grow: taken inline, since
// every call that binds `this` or gives its name a variable takes a cell.
inline CVar *PopVarCell() {
  VariableArea &area = theVariableArea;
  CVar *cell = area.freeHead;
  if (!cell) return nullptr;
  area.freeHead = cell->w0.cell;
  ++area.inUse;
  return cell;
}

// An initialised cell from the pool (logical false, as `CVar::Init` leaves
// it); the pool grows by a block when empty.
inline CVar *AllocVarCell() {
  CVar *cell = PopVarCell();
  if (!cell) return AllocVarCellGrowing();
  CVar::Init(*cell);
  return cell;
}

// A cell off the pool for a caller that writes its value and tag at once:
// only what `CVar::Init` clears besides those is cleared. Inlined whatever
// the compiler's size heuristics say: a method's call in the dispatch loop
// takes one for `this`.
[[gnu::always_inline]] inline CVar *TakeVarCell() {
  CVar *cell = PopVarCell();
  if (!cell) return AllocVarCellGrowing();
  cell->readOnly = 0;
  cell->marks &= static_cast<uint8_t>(~kMarkWatched);
  return cell;
}

// The current object of a `with` block.
inline CVar &WithCell() { return theVariableArea.withCell; }

// The ids of "this", "form" and "Form" (the class name the form opcodes test).
inline int16_t ThisNameId() { return theVariableArea.thisId; }
inline int16_t FormNameId() { return theVariableArea.formId; }
int16_t FormClassNameId();

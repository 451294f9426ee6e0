// The variable pool with its free list, the shared values and the built-in
// variables. Free pool cells have tag 0 and link to the next free cell in
// word 0; each pool block's first cell links to the next block.
#include "script/compiler/variable_area.h"

#include "foundation/value_objects.h"
#include "platform/mfc/supports.h"
#include "script/compiler/alloc_block_vars.h"
#include "script/compiler/builtin_objects.h"
#include "foundation/name_table.h"
#include "foundation/watched_cells.h"
#include "foundation/memory_block.h"

VariableArea theVariableArea;

namespace {

// The link cell in front of a pool block's first variable cell.
CVar &LinkOf(CVar *firstCell) { return firstCell[-1]; }

void AddPoolBlock() {
  CVar *block = GetVarBlockAllocator()->Alloc(kPoolBlockCells);
  block[0].tag = TAG_RAW;
  block[0].w0.cell = nullptr;
  CVar *first = block + 1;
  if (!theVariableArea.chainHead) {
    theVariableArea.chainHead = first;
  } else {
    CVar *last = theVariableArea.chainHead;
    while (LinkOf(last).w0.cell) last = LinkOf(last).w0.cell;
    LinkOf(last).w0.cell = first;
  }
  for (int32_t i = 0; i < kPoolCellsPerBlock; ++i) {
    CVar &cell = first[i];
    CVar::Release(cell);
    cell.w0.cell = i + 1 < kPoolCellsPerBlock ? &first[i + 1] : nullptr;
    cell.tag = TAG_RAW;
  }
  theVariableArea.freeHead = first;
  theVariableArea.poolSize += kPoolCellsPerBlock;
}

// A variable bound to a built-in name, taken straight off the pool.
CVar *BindBuiltin(const char *name, uint8_t flags) {
  CVar *cell = AllocVarCell();
  NameEntry &entry = GetNameEntry(InternNameCopy(name));
  entry.variable = cell;
  entry.flags[0] = flags;
  return cell;
}
}  // namespace

CVar *AllocVarCellGrowing() {
  AddPoolBlock();
  return AllocVarCell();
}

void FreeVarCell(CVar *cell) {
  bool watched = cell->marks & kMarkWatched;
  // An object (a method's `this`, most often) is let go without the general
  // release's look at every kind of value.
  if (cell->tag == TAG_OBJECT) {
    if (cell->w0.object) cell->w0.object->Release();
  } else {
    CVar::Release(*cell);
  }
  cell->tag = TAG_RAW;
  cell->w0.cell = theVariableArea.freeHead;
  theVariableArea.freeHead = cell;
  --theVariableArea.inUse;
  if (watched) NotifyWatchedCell(cell, 2);
}

int32_t VarCellsInUse() { return theVariableArea.inUse; }

int32_t VarPoolSize() { return theVariableArea.poolSize; }

void InitVariableArea() {
  theVariableArea = VariableArea{};
  AddPoolBlock();
  CVar::SetTag(theVariableArea.minusOne, TAG_RAW);
  theVariableArea.minusOne.w0.n = -1;
  CVar::Init(theVariableArea.scratch);
  CVar::SetBlank(theVariableArea.nullCell, TAG_NULL, 0);
  InitSharedEmptyText();
  CVar::Init(theVariableArea.withCell);
}

void InitBuiltinVariables() {
  // _sys is filled with the application's wrapper by the run time's start-up.
  CVar *sys = BindBuiltin("_sys", kNameOwnsCell | kNameCopyOnHide);
  sys->readOnly = 1;
  sys->tag = TAG_OBJECT;
  sys->w0.object = nullptr;
  sys->w12.obj.dispatch = nullptr;
  sys->w12.obj.member = 0;

  InitSharedValueObjects();
  theVariableArea.nullCell.w0.object = SharedStringObject();

  BindBuiltin("this", kNameOwnsCell);
  BindBuiltin("form", kNameOwnsCell);
  theVariableArea.thisId = LookupName("this");
  theVariableArea.formId = LookupName("form");
  theVariableArea.formClassId = InternNameCopy("Form");

  // The cells take over the Math and Date objects' creation references.
  CVar *math = BindBuiltin("Math", kNameOwnsCell);
  ISupports *mathObject = BuiltinObjects().NewMathObject();
  CVar::SetObject(*math, mathObject);
  mathObject->Release();

  CVar *date = BindBuiltin("Date", kNameOwnsCell);
  DatePair *record = nullptr;
  ISupports *dateWrapper = ValueObjects().NewDateObject(DatePair{kBlankDay, kBlankTime}, &record);
  CVar::SetObject(*date, dateWrapper);
  dateWrapper->Release();
}

void ReleaseVariableObjects() {
  // An object's end may free or take pool cells: each cell's tag is read
  // when it is reached, and the chain is followed as it stands then.
  for (CVar *block = theVariableArea.chainHead; block; block = LinkOf(block).w0.cell)
    for (int32_t i = 0; i < kPoolCellsPerBlock; ++i)
      if (block[i].tag == TAG_OBJECT) CVar::Clear(block[i]);
}

void FreeVariableArea() {
  for (CVar *block = theVariableArea.chainHead; block;) {
    CVar *next = LinkOf(block).w0.cell;
    GetVarBlockAllocator()->Free(block - 1);
    block = next;
  }
  CVar::Clear(theVariableArea.scratch);
  CVar::Clear(theVariableArea.withCell);
  FreeSharedValues();
  theVariableArea = VariableArea{};
}

CVar &NullValueCell() { return theVariableArea.nullCell; }

CVar &MinusOneCell() { return theVariableArea.minusOne; }

CVar *ScratchResultCell() { return &theVariableArea.scratch; }

int16_t FormClassNameId() { return theVariableArea.formClassId; }

/*
 * Checks the storage behind script variables: the built-in variables bound to names, the shared
 * constant cells, the pool that cells are taken from, and the notices sent for watched cells. The
 * fixture's runtime starts with five cells in use and a pool of 500, and the tests count from
 * there. A cell is taken with AllocVarCell or TakeVarCell, changed through CVar, and given back
 * with FreeVarCell, which lets go of its contents and its marks. The last freed cell is the first
 * one handed out again, so leftovers in it would reach the next user.
 */
#include "script/compiler/variable_area.h"

#include "objects/date_object.h"
#include "objects/dispatch_bag.h"
#include "foundation/interface_ids.h"
#include "objects/math_class.h"
#include "foundation/notify.h"
#include "foundation/name_table.h"
#include "foundation/watched_cells.h"
#include "foundation/memory_block.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <vector>

using VariableAreaTest = ValueRuntimeTest;

TEST_F(VariableAreaTest, BuiltInVariablesAreBoundToTheirNames) {
  struct Case { const char *name; uint8_t flags; uint8_t tag; uint8_t readOnly; };
  const Case cases[] = {
      {"_sys", 17, TAG_OBJECT, 1},
      {"this", 1, TAG_LOGICAL, 0},
      {"form", 1, TAG_LOGICAL, 0},
      {"Math", 1, TAG_OBJECT, 0},
      {"Date", 1, TAG_OBJECT, 0},
  };
  for (const Case &c : cases) {
    NameEntry &entry = GetNameEntry(LookupName(c.name));
    ASSERT_NE(entry.variable, nullptr) << c.name;
    EXPECT_EQ(entry.flags[0], c.flags) << c.name;
    EXPECT_EQ(entry.variable->tag, c.tag) << c.name;
    EXPECT_EQ(entry.variable->readOnly, c.readOnly) << c.name;
  }
  EXPECT_EQ(ThisNameId(), LookupName("this"));
  EXPECT_EQ(FormNameId(), LookupName("form"));
  EXPECT_EQ(FormClassNameId(), LookupName("Form"));
  // Each of the five names above has one cell from the pool, and nothing else is using one yet.
  EXPECT_EQ(VarCellsInUse(), 5);
  // The Math and Date variables hold the only references of their objects'
  // wrappers.
  ISupports *math = GetNameEntry(LookupName("Math")).variable->w0.object;
  EXPECT_NE(GetInterfaceAs<IMathClass>(math, IID_IMathClass), nullptr);
  // AddRef returns 2: the variable's own reference and the one just added, which is released
  // again.
  EXPECT_EQ(math->AddRef(), 2);
  math->Release();
  ISupports *date = GetNameEntry(LookupName("Date")).variable->w0.object;
  EXPECT_NE(GetInterfaceAs<IDateObject>(date, IID_IDateObject), nullptr);
  EXPECT_EQ(date->AddRef(), 2);
  date->Release();
}

TEST_F(VariableAreaTest, SharedCellsHoldTheirFixedValues) {
  EXPECT_EQ(NullValueCell().tag, TAG_NULL);
  // The null cell points at the shared string object, so reading its text gives an empty string
  // and not a null pointer.
  EXPECT_EQ(NullValueCell().w0.object, SharedStringObject());
  EXPECT_STREQ(CVar::TextRecordOf(NullValueCell())->text, "");
  EXPECT_EQ(MinusOneCell().tag, TAG_RAW);
  EXPECT_EQ(MinusOneCell().w0.n, -1);
  EXPECT_EQ(ScratchResultCell()->tag, TAG_LOGICAL);
  EXPECT_EQ(WithCell().tag, TAG_LOGICAL);
  EXPECT_NE(SharedStringObject(), nullptr);
  EXPECT_NE(SharedDateObject(), nullptr);
  EXPECT_EQ(CMemoryBlock::KindOf(SharedEmptyText()), kBlockEmptyText);
}

TEST_F(VariableAreaTest, OneByteTextsShareTheEmptyTextBlock) {
  int32_t before = GetMemoryBlockRegistry()->RefCount(SharedEmptyText());
  CVar empty{};
  CVar::SetString(empty, "", 0);
  // An empty text needs one byte, its terminator. It uses the shared block and adds a reference to
  // it; Clear must give back just that one.
  EXPECT_EQ(CVar::TextRecordOf(empty)->text, SharedEmptyText());
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(SharedEmptyText()), before + 1);
  CVar::Clear(empty);
  EXPECT_EQ(GetMemoryBlockRegistry()->RefCount(SharedEmptyText()), before);
}

TEST_F(VariableAreaTest, The501stCellGrowsThePoolByABlock) {
  EXPECT_EQ(VarPoolSize(), 500);
  // Pointers to the cells are kept while the pool grows, so growing must add a block and leave the
  // existing cells at their addresses. With 5 cells in use, the loop takes 495 and the next one is
  // the 501st.
  std::vector<CVar *> cells;
  while (VarCellsInUse() < 500) cells.push_back(AllocVarCell());
  EXPECT_EQ(VarPoolSize(), 500);
  cells.push_back(AllocVarCell());
  EXPECT_EQ(VarPoolSize(), 1000);
  EXPECT_EQ(VarCellsInUse(), 501);
  for (CVar *cell : cells) {
    EXPECT_EQ(cell->tag, TAG_LOGICAL);
    // Every cell gets a text of its own, so freeing them also has to release what they hold.
    CVar::SetCString(*cell, "a variable's own text");
  }
  for (CVar *cell : cells) FreeVarCell(cell);
  EXPECT_EQ(VarCellsInUse(), 5);
  EXPECT_EQ(AllocVarCell(), cells.back());  // the free list is last in, first out
}

namespace {
std::vector<int> notices;
void VariableAreaRecord(void *, ISupports *, int code) { notices.push_back(code); }
}  // namespace

TEST_F(VariableAreaTest, WatchedCellHearsOfAssignmentsAndOfBeingFreed) {
  notices.clear();
  auto *observer = new CBDispatchBag;
  GetInterfaceAs<INotify>(observer, IID_INotify)->Advise(kNotifyChanges | kNotifyOwnerGone, VariableAreaRecord, nullptr);
  CVar *cell = AllocVarCell();
  WatchCell(cell, observer);
  CVar value{};
  CVar::SetInt(value, 3);
  CVar::Assign(value, *cell);
  CVar::Assign(value, *cell);
  // Storing the same value a second time still sends a notice: assignments are reported, not
  // differences.
  EXPECT_EQ(notices, (std::vector<int>{1, 1}));
  FreeVarCell(cell);
  // Freeing the cell sends code 2 and ends the watch, so a later notification through it finds no
  // watcher and returns 0.
  EXPECT_EQ(notices, (std::vector<int>{1, 1, 2}));
  EXPECT_FALSE(cell->marks & kMarkWatched);
  EXPECT_EQ(NotifyWatchedCell(cell, 1), 0);
  CVar *other = AllocVarCell();
  // The pool hands out the last freed cell first, so this assignment would reach the observer if
  // the watch had outlived the free.
  CVar::Assign(value, *other);
  EXPECT_EQ(notices.size(), 3u);
  FreeVarCell(other);
  observer->Release();
}

// A method's `this` is the cell most often freed holding an object and then
// taken again: the object is let go once, and the next taker, which writes
// its own value, does not inherit the last one's read-only or watched mark.
TEST_F(VariableAreaTest, AFreedCellLetsItsObjectGoAndItsNextTakerStartsUnmarked) {
  auto *bag = new CBDispatchBag;
  CVar *cell = AllocVarCell();
  CVar::SetObject(*cell, bag);
  // The count is 3: the creation reference, the cell's and this one. Freeing the cell leaves 2, so
  // the Release below returns 1; any other number would mean that the object was let go twice or
  // not at all.
  EXPECT_EQ(bag->AddRef(), 3);
  cell->readOnly = 1;
  // The mark is set by hand, with no watcher registered, to see that freeing the cell clears it.
  cell->marks |= kMarkWatched;
  FreeVarCell(cell);
  EXPECT_EQ(bag->Release(), 1);
  CVar *again = TakeVarCell();
  EXPECT_EQ(again, cell);
  EXPECT_EQ(again->readOnly, 0);
  EXPECT_FALSE(again->marks & kMarkWatched);
  CVar::SetObject(*again, bag);
  // The cell now has the last reference, so freeing it also ends the bag.
  bag->Release();
  FreeVarCell(again);
}

// The cell-block allocator: growing keeps the values in front, makes the new
// cells false, and the walk over the blocks sees the block where it now lies;
// room reserved past the cells holds none until they are made.
#include "script/compiler/alloc_block_vars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
void SetInt(CVar &cell, int32_t n) {
  cell.tag = TAG_INT;
  cell.w0.n = n;
}

std::vector<CVar *> Walk(CAllocBlockVars &allocator) {
  std::vector<CVar *> blocks;
  for (CVar *cells = allocator.First(); cells; cells = allocator.Next()) blocks.push_back(cells);
  return blocks;
}
}  // namespace

TEST(AllocBlockVars, GrowingKeepsTheValuesAndMakesTheNewCellsFalse) {
  struct Case {
    uint32_t from, to;
  };
  // Small steps, a step large enough for a block of its own, and shrinking.
  for (const Case &c : {Case{4, 6}, Case{6, 9}, Case{1000, 200000}, Case{9, 3}, Case{5, 5}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    CAllocBlockVars allocator;
    CVar *other = allocator.Alloc(2);
    CVar *cells = allocator.Alloc(c.from);
    for (uint32_t i = 0; i < c.from; ++i) SetInt(cells[i], static_cast<int32_t>(i) + 7);
    cells[c.from - 1].marks = kMarkWatched;  // a kept cell keeps its marks as they are
    cells = allocator.Grow(cells, c.to);
    ASSERT_EQ(CAllocBlockVars::CellCount(cells), c.to);
    const uint32_t kept = std::min(c.from, c.to);
    for (uint32_t i = 0; i < kept; ++i) {
      ASSERT_EQ(cells[i].tag, TAG_INT);
      ASSERT_EQ(cells[i].w0.n, static_cast<int32_t>(i) + 7);
    }
    if (c.from <= c.to) {
      EXPECT_EQ(cells[c.from - 1].marks, kMarkWatched);
    }
    for (uint32_t i = kept; i < c.to; ++i) {
      ASSERT_EQ(cells[i].tag, TAG_LOGICAL);
      ASSERT_EQ(cells[i].w0.n, 0);
      ASSERT_EQ(cells[i].marks, 0);
      ASSERT_EQ(cells[i].readOnly, 0);
    }
    EXPECT_EQ(allocator.BlockCount(), 2u);
    EXPECT_EQ(Walk(allocator), (std::vector<CVar *>{other, cells}));
    allocator.Free(cells);
    EXPECT_EQ(Walk(allocator), std::vector<CVar *>{other});
    allocator.Free(other);
  }
}

// Reserving keeps the cells it can (the count drops only below the room) and
// makes none; making cells turns only those past the count into false cells.
TEST(AllocBlockVars, ReservedRoomHoldsNoCellsUntilTheyAreMade) {
  struct Case {
    uint32_t cells, room, made;
  };
  for (const Case &c : {Case{4, 6, 5}, Case{4, 200000, 150000}, Case{6, 6, 6}, Case{9, 3, 2}, Case{9, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << c.cells << " cells, room " << c.room << ", made " << c.made);
    CAllocBlockVars allocator;
    CVar *cells = allocator.Alloc(c.cells);
    for (uint32_t i = 0; i < c.cells; ++i) SetInt(cells[i], static_cast<int32_t>(i) + 7);
    cells = allocator.Reserve(cells, c.room);
    const uint32_t kept = std::min(c.cells, c.room);
    ASSERT_EQ(CAllocBlockVars::CellCount(cells), kept);
    // The room past the cells is written over as garbage, as reused memory is.
    for (uint32_t i = kept; i < c.room; ++i) std::memset(static_cast<void *>(&cells[i]), 0xA5, sizeof(CVar));
    IAllocBlockVars::MakeCells(cells, c.made);
    ASSERT_EQ(CAllocBlockVars::CellCount(cells), std::max(kept, c.made));
    for (uint32_t i = 0; i < std::max(kept, c.made); ++i) {
      SCOPED_TRACE(i);
      if (i < kept) {
        ASSERT_EQ(cells[i].tag, TAG_INT);
        ASSERT_EQ(cells[i].w0.n, static_cast<int32_t>(i) + 7);
      } else {
        ASSERT_EQ(cells[i].tag, TAG_LOGICAL);
        ASSERT_EQ(cells[i].w0.n, 0);
        ASSERT_EQ(cells[i].marks, 0);
        ASSERT_EQ(cells[i].readOnly, 0);
        ASSERT_EQ(cells[i].record, nullptr);
      }
    }
    allocator.Free(cells);  // releases the cells made, and reads nothing past them
    EXPECT_EQ(allocator.BlockCount(), 0u);
  }
}

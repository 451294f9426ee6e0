// The allocator of arrays of value cells, from which property bags, arrays,
// query parameters and the variable pool draw. A block is a header the size of
// one cell followed by its cells; the allocator lists every block it handed
// out, so the run time can walk them. A block may have room past its cells:
// memory that holds no cells until its owner makes them, one by one as it
// needs them, so spare capacity costs no memory traffic.
#pragma once

#include "foundation/var.h"

#include <cstddef>
#include <cstdint>
#include <list>

// In the block's first cell.
struct CellBlockHeader {
  uint32_t count;  // the cells made: every one holds a value
  CellBlockHeader *self;  // cleared when the block is freed
  std::list<CellBlockHeader *>::iterator position;
};

class IAllocBlockVars {
 public:
  // A new block of `count` cells, each logical false; returns the first cell.
  // Raises 107 when memory runs out.
  virtual CVar *Alloc(uint32_t count) = 0;
  // Releases every cell and frees the block.
  virtual void Free(CVar *cells) = 0;
  // A block of `newCount` cells holding the first min(newCount, old count)
  // values of `cells`, the cells after them logical false; `cells` is no
  // longer valid (the block may stay where it was). A caller that shrinks
  // releases the cells beyond the new count first. Raises 107 when memory
  // runs out, leaving `cells` as it was.
  virtual CVar *Grow(CVar *cells, uint32_t newCount) = 0;
  // A block with room for `room` cells holding the cells of `cells` as they
  // are (as many as it had, at most `room`); the memory past them holds no
  // cells until MakeCells makes them. `cells` is no longer valid. A caller
  // that shrinks releases the cells beyond `room` first. Raises 107 when
  // memory runs out, leaving `cells` as it was.
  virtual CVar *Reserve(CVar *cells, uint32_t room) = 0;
  // The cells of the block: those it was given or grown to, and those made.
  static uint32_t CellCount(const CVar *cells) { return HeaderOf(cells)->count; }
  // Makes the block's cells up to `count` (within its room) logical false
  // where it has fewer; the cells it has stay as they are.
  static void MakeCells(CVar *cells, uint32_t count) {
    CellBlockHeader *header = HeaderOf(cells);
    if (count <= header->count) return;
    CVar *cell = cells + header->count;
    header->count = count;
    do {
      // Field by field: a whole fresh cell copied in would be built on the
      // stack first, once per cell.
      cell->w0.block = nullptr;
      cell->w12.bound = {nullptr, nullptr};
      cell->record = nullptr;
      cell->tag = TAG_LOGICAL;
      cell->reserved = 0;
      cell->marks = 0;
      cell->readOnly = 0;
    } while (++cell < cells + count);
  }
  // Copies n cells of `from` into `to` as they are, then frees `from`'s block
  // without releasing its cells (their references now live in `to`).
  virtual void Move(CVar *from, CVar *to, uint32_t n) = 0;
  // Starts a walk over the blocks: the first block's cells, null when there
  // are none.
  virtual CVar *First() = 0;
  // The next block's cells, null at the end.
  virtual CVar *Next() = 0;

 protected:
  ~IAllocBlockVars() = default;
  static CellBlockHeader *HeaderOf(const CVar *cells) {
    return reinterpret_cast<CellBlockHeader *>(const_cast<CVar *>(cells) - 1);
  }
};

class CAllocBlockVars : public IAllocBlockVars {
 public:
  CAllocBlockVars() = default;
  // Frees the memory of the blocks still listed, without releasing their
  // cells: at exit the objects they refer to may be gone already.
  ~CAllocBlockVars();
  CAllocBlockVars(const CAllocBlockVars &) = delete;
  CAllocBlockVars &operator=(const CAllocBlockVars &) = delete;

  CVar *Alloc(uint32_t count) override;
  void Free(CVar *cells) override;
  CVar *Grow(CVar *cells, uint32_t newCount) override;
  CVar *Reserve(CVar *cells, uint32_t room) override;
  void Move(CVar *from, CVar *to, uint32_t n) override;
  CVar *First() override;
  CVar *Next() override;

  size_t BlockCount() const { return m_blocks.size(); }

 private:
  using Header = CellBlockHeader;
  void FreeBlock(Header *header);
  // The block resized to room for `room` cells; its count as it was.
  static Header *Resize(Header *header, uint32_t room);

  std::list<Header *> m_blocks;
  std::list<Header *>::iterator m_walk = m_blocks.end();
};

// The program-wide allocator.
IAllocBlockVars *GetVarBlockAllocator();

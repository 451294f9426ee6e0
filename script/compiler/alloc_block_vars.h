// The allocator of arrays of value cells, from which property bags, arrays,
// query parameters and the variable pool draw. A block is a header the size of
// one cell followed by its cells; the allocator lists every block it handed
// out, so the run time can walk them.
#pragma once

#include "foundation/var.h"

#include <cstddef>
#include <cstdint>
#include <list>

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
  void Move(CVar *from, CVar *to, uint32_t n) override;
  CVar *First() override;
  CVar *Next() override;

  static uint32_t CellCount(const CVar *cells);
  size_t BlockCount() const { return m_blocks.size(); }

 private:
  struct Header;
  static Header *HeaderOf(const CVar *cells);
  void FreeBlock(Header *header);

  std::list<Header *> m_blocks;
  std::list<Header *>::iterator m_walk = m_blocks.end();
};

// The program-wide allocator.
IAllocBlockVars *GetVarBlockAllocator();

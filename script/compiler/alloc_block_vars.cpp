// Blocks of value cells with their header in front. New memory is zero-filled
// or set to false cells, so every cell is a valid value before it is used.
#include "script/compiler/alloc_block_vars.h"

#include "foundation/runtime_error.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// In the block's first cell.
struct CAllocBlockVars::Header {
  uint32_t count;
  Header *self;  // cleared when the block is freed
  std::list<Header *>::iterator position;
};

CAllocBlockVars::~CAllocBlockVars() {
  for (Header *header : m_blocks) std::free(header);
}

namespace {
// The bytes of a block of `count` cells with its header; 107 when no memory
// could hold that many.
size_t BlockBytes(uint32_t count) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(count) + 1, sizeof(CVar), &bytes)) RaiseError(107);
  return bytes;
}
}  // namespace

CAllocBlockVars::Header *CAllocBlockVars::HeaderOf(const CVar *cells) {
  return reinterpret_cast<Header *>(const_cast<CVar *>(cells) - 1);
}

uint32_t CAllocBlockVars::CellCount(const CVar *cells) { return HeaderOf(cells)->count; }

CVar *CAllocBlockVars::Alloc(uint32_t count) {
  static_assert(sizeof(Header) <= sizeof(CVar), "a block header takes one cell");
  void *memory = std::calloc(1, BlockBytes(count));
  if (!memory) RaiseError(107);
  auto *header = new (memory) Header{count, nullptr, {}};
  header->self = header;
  try {
    header->position = m_blocks.insert(m_blocks.end(), header);
  } catch (const std::bad_alloc &) {
    std::free(memory);
    RaiseError(107);
  }
  CVar *cells = reinterpret_cast<CVar *>(memory) + 1;
  for (uint32_t i = 0; i < count; ++i) CVar::Init(cells[i]);
  return cells;
}

void CAllocBlockVars::Free(CVar *cells) {
  if (!cells) return;
  Header *header = HeaderOf(cells);
  for (uint32_t i = 0; i < header->count; ++i) CVar::Release(cells[i]);
  FreeBlock(header);
}

void CAllocBlockVars::FreeBlock(Header *header) {
  header->self = nullptr;
  if (m_walk == header->position) ++m_walk;
  m_blocks.erase(header->position);
  std::free(header);
}

CVar *CAllocBlockVars::Grow(CVar *cells, uint32_t newCount) {
  // The block is resized where it lies: the kept cells move as bytes (or not
  // at all) and only the new ones are set up, so filling an array that grows
  // by half each time touches each cell about once.
  Header *header = HeaderOf(cells);
  const uint32_t oldCount = header->count;
  void *memory = std::realloc(header, BlockBytes(newCount));
  if (!memory) RaiseError(107);  // the block stays as it was
  header = static_cast<Header *>(memory);
  header->count = newCount;
  header->self = header;
  *header->position = header;
  CVar *grown = reinterpret_cast<CVar *>(header) + 1;
  if (newCount > oldCount) {
    CVar fresh{};
    CVar::Init(fresh);
    std::fill(grown + oldCount, grown + newCount, fresh);
  }
  return grown;
}

void CAllocBlockVars::Move(CVar *from, CVar *to, uint32_t n) {
  std::copy(from, from + n, to);
  FreeBlock(HeaderOf(from));
}

CVar *CAllocBlockVars::First() {
  m_walk = m_blocks.begin();
  return Next();
}

CVar *CAllocBlockVars::Next() {
  if (m_walk == m_blocks.end()) return nullptr;
  Header *header = *m_walk++;
  return reinterpret_cast<CVar *>(header) + 1;
}

IAllocBlockVars *GetVarBlockAllocator() {
  static CAllocBlockVars allocator;
  return &allocator;
}

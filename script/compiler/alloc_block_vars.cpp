// Blocks of value cells with their header in front. New memory is zero-filled
// or set to false cells, so every cell is a valid value before it is used.
#include "script/compiler/alloc_block_vars.h"

#include "foundation/runtime_error.h"

#include <algorithm>
#include <cstdlib>
#include <new>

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

// The block is resized where it lies: the kept cells move as bytes (or not
// at all).
CAllocBlockVars::Header *CAllocBlockVars::Resize(Header *header, uint32_t room) {
  void *memory = std::realloc(header, BlockBytes(room));
  if (!memory) RaiseError(107);  // the block stays as it was
  header = static_cast<Header *>(memory);
  header->self = header;
  *header->position = header;
  return header;
}

CVar *CAllocBlockVars::Grow(CVar *cells, uint32_t newCount) {
  const uint32_t oldCount = HeaderOf(cells)->count;
  Header *header = Resize(HeaderOf(cells), newCount);
  header->count = newCount;
  CVar *grown = reinterpret_cast<CVar *>(header) + 1;
  if (newCount > oldCount) std::fill(grown + oldCount, grown + newCount, CVar{});
  return grown;
}

CVar *CAllocBlockVars::Reserve(CVar *cells, uint32_t room) {
  Header *header = Resize(HeaderOf(cells), room);
  header->count = std::min(header->count, room);
  return reinterpret_cast<CVar *>(header) + 1;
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

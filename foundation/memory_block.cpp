// The registry of counted memory blocks. Each block sits in one slot of the
// registry; the slot number gives the block's 32-bit handle.
#include "foundation/memory_block.h"

#include "foundation/runtime_error.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CMemoryBlock::~CMemoryBlock() {
  // A freed slot holds null, and free does nothing with a null pointer, so the list needs no test.
  for (Header *header : m_slots) std::free(header);
}

CMemoryBlock::Header *CMemoryBlock::HeaderOf(const void *data) {
  return reinterpret_cast<Header *>(const_cast<char *>(static_cast<const char *>(data)) - sizeof(Header));
}

void *CMemoryBlock::AllocCopy(const void *source, size_t length, int32_t kind) {
  void *data = Alloc(length, kind);
  if (length) std::memcpy(data, source, length);
  return data;
}

void *CMemoryBlock::Alloc(size_t length, int32_t kind) {
  // The header's size is added to the length below; without this test a length near the top of
  // size_t would wrap to a tiny allocation.
  if (length > std::numeric_limits<size_t>::max() - sizeof(Header) - 1) RaiseError(107);
  // An empty block still gets one byte, because Release writes a zero into the first data byte.
  auto *header = static_cast<Header *>(std::malloc(sizeof(Header) + (length ? length : 1)));
  if (!header) RaiseError(107);
  uint32_t slot;
  if (!m_freeSlots.empty()) {
    // The slot freed last is taken first, and its handle goes with it: with slots 0 to 2 in use
    // and 1 freed, the next block gets 0x10001 again.
    slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    m_slots[slot] = header;
  } else {
    slot = static_cast<uint32_t>(m_slots.size());
    m_slots.push_back(header);
  }
  *header = Header{1, kind, header, slot};
  return header + 1;
}

void CMemoryBlock::Release(void *data) {
  Header *header = HeaderOf(data);
  if (--header->count > 0) return;
  header->self = nullptr;
  *static_cast<char *>(data) = 0;
  m_slots[header->slot] = nullptr;
  // The slot number lives in the header, so both lists are updated before the header is freed.
  m_freeSlots.push_back(header->slot);
  std::free(header);
}

void *CMemoryBlock::AddRef(void *data) {
  Header *header = HeaderOf(data);
  ++header->count;
  return header;
}

int32_t CMemoryBlock::RefCount(const void *data) { return HeaderOf(data)->count; }

int32_t CMemoryBlock::KindOf(const void *data) { return HeaderOf(data)->kind; }

uint32_t CMemoryBlock::HandleOf(const void *data) { return kFirstBlockHandle + HeaderOf(data)->slot; }

void *CMemoryBlock::DataOf(uint32_t handle) {
  // The first test keeps the subtraction from wrapping for values below the first handle.
  if (handle < kFirstBlockHandle || handle - kFirstBlockHandle >= m_slots.size()) return nullptr;
  Header *header = m_slots[handle - kFirstBlockHandle];
  return header ? header + 1 : nullptr;
}

CMemoryBlock *GetMemoryBlockRegistry() {
  static CMemoryBlock registry;
  return &registry;
}

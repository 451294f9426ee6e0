// The arguments holder's captured values, the filling of its two bags on the
// first question about members, and the reuse of its memory.
#include "script/vm/arguments_holder.h"

#include "objects/interface_ids.h"
#include "script/compiler/alloc_block_vars.h"
#include "script/vm/calls.h"

#include <new>

namespace {

// Memory of holders that went, for the next ones; it stays with the process
// (a holder needs no more than the deepest chain of live calls keeps).
struct FreeBlock {
  FreeBlock *next;
};
// The list is threaded through the freed blocks themselves, and the block freed last is handed out
// first.
FreeBlock *freeHolders = nullptr;

}  // namespace

void *CArgumentsHolder::operator new(size_t size) {
  static_assert(sizeof(CArgumentsHolder) >= sizeof(FreeBlock));
  // `size` counts only while the list is empty; a reused block keeps the size it was first
  // allocated with, so every request must be for the same size.
  FreeBlock *block = freeHolders;
  if (!block) return ::operator new(size);
  freeHolders = block->next;
  return block;
}

void CArgumentsHolder::operator delete(void *block) noexcept {
  // The old head is read into the new link before `freeHolders` is overwritten, so the rest of the
  // list stays reachable.
  freeHolders = new (block) FreeBlock{freeHolders};
}

CArgumentsHolder::CArgumentsHolder(int argc, int16_t lengthName, int16_t argumentsName)
    : m_argc(argc), m_lengthName(lengthName), m_argumentsName(argumentsName), m_inline{} {
  // Whether `m_values` points at `m_inline` later tells ReleaseCaptured which way to let the cells
  // go.
  m_values = argc <= kInlineArguments ? m_inline : GetVarBlockAllocator()->Alloc(static_cast<uint32_t>(argc));
}

CArgumentsHolder::~CArgumentsHolder() {
  // Releasing a captured value must not bring this holder to zero again.
  m_refCount = kCountDuringCleanup;
  ReleaseCaptured();
}

void CArgumentsHolder::Capture(const CVar *arguments) {
  // `m_captured` advances only after a cell is complete. If the second of three arguments throws,
  // it stays 1 and an inline release touches the first cell alone.
  for (; m_captured < m_argc; ++m_captured) {
    CVar::Init(m_values[m_captured]);
    StorableArgument(arguments[m_captured], m_values[m_captured]);
  }
}

void CArgumentsHolder::ReleaseCaptured() {
  if (m_values == m_inline) {
    for (int i = 0; i < m_captured; ++i) CVar::Release(m_inline[i]);
  } else {
    GetVarBlockAllocator()->Free(m_values);  // releases every cell
  }
  m_values = nullptr;
  m_captured = 0;
}

void CArgumentsHolder::Fill() {
  if (m_filled) return;
  // Set before the work, so that a call coming back through an override below returns at once
  // instead of filling again.
  m_filled = true;
  auto *arguments = new CBDispatchBag;
  CVar cell;
  CVar::Init(cell);
  uint32_t handle = 0;
  arguments->FindMember(m_lengthName, &handle, kFindCreate);
  CVar::SetInt(cell, m_argc);
  arguments->PutValue(handle, cell);
  // Elements count from 0: a call with 7 and 8 gives length 2, element 0 as 7 and element 1 as 8.
  for (int i = 0; i < m_captured; ++i) {
    CVar index;
    CVar::Init(index);
    CVar::SetInt(index, i);
    arguments->FindElement(1, &index, &handle, kFindCreate);
    arguments->PutValue(handle, m_values[i]);
  }
  ReleaseCaptured();
  // From here `handle` belongs to this holder's own bag, no longer to the inner one. The qualified
  // calls go past the overrides below.
  CBDispatchBag::FindMember(m_argumentsName, &handle, kFindCreate);
  CVar::SetObject(cell, arguments);
  // Gives up the creator's reference; the cell holds the inner bag until the slot has it.
  arguments->Release();
  CBDispatchBag::PutValue(handle, cell);
  CBDispatchBag::SetSlotFlags(handle, CBDispatchBag::GetSlotFlags(handle) | kSlotReportedProtected);
  CVar::Release(cell);
}

// ---- Interfaces ----

void *CArgumentsHolder::GetInterface(int id) {
  // These two interfaces can be handed out unfilled because their methods fill on first use; any
  // other may read the bag without passing through here.
  if (id != IID_IBDispatch && id != IID_IBDispatchBag) Fill();
  return CBDispatchBag::GetInterface(id);
}

// ---- IBDispatch ----

int CArgumentsHolder::FindMember(int32_t key, uint32_t *handle, uint32_t flags) {
  Fill();
  return CBDispatchBag::FindMember(key, handle, flags);
}

int CArgumentsHolder::FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) {
  Fill();
  return CBDispatchBag::FindElement(indexCount, indexes, handle, flags);
}

void CArgumentsHolder::GetValue(uint32_t handle, CVar &cell) {
  Fill();
  CBDispatchBag::GetValue(handle, cell);
}

void CArgumentsHolder::PutValue(uint32_t handle, const CVar &cell) {
  Fill();
  CBDispatchBag::PutValue(handle, cell);
}

ISupports *CArgumentsHolder::NewEnumerator() {
  Fill();
  return CBDispatchBag::NewEnumerator();
}

void CArgumentsHolder::Close() {
  // Filling first keeps a later question from adding members to a bag already closed.
  Fill();
  CBDispatchBag::Close();
}

void CArgumentsHolder::ProtectMember(int32_t key) {
  Fill();
  CBDispatchBag::ProtectMember(key);
}

// ---- IBDispatchBag ----

void CArgumentsHolder::PutValueRaw(uint32_t handle, const CVar &cell) {
  Fill();
  CBDispatchBag::PutValueRaw(handle, cell);
}

void CArgumentsHolder::DeleteMember(uint32_t handle) {
  Fill();
  CBDispatchBag::DeleteMember(handle);
}

uint32_t CArgumentsHolder::GetSlotFlags(uint32_t handle) {
  // The flags seen here include the protected mark that Fill puts on the arguments member.
  Fill();
  return CBDispatchBag::GetSlotFlags(handle);
}

void CArgumentsHolder::SetSlotFlags(uint32_t handle, uint32_t flags) {
  Fill();
  CBDispatchBag::SetSlotFlags(handle, flags);
}

uint32_t CArgumentsHolder::GetSlotFlags2(uint32_t handle) {
  Fill();
  return CBDispatchBag::GetSlotFlags2(handle);
}

void CArgumentsHolder::SetSlotFlags2(uint32_t handle, uint32_t flags) {
  Fill();
  CBDispatchBag::SetSlotFlags2(handle, flags);
}

// The arguments holder's captured values, the filling of its two bags on the
// first question about members, and the reuse of its memory.
#include "objects/arguments_holder.h"

#include "foundation/interface_ids.h"
#include "script/compiler/alloc_block_vars.h"
#include "script/vm/calls.h"
#include "foundation/name_table.h"
#include "script/vm/name_lookup.h"

#include <new>
#include <typeinfo>

namespace {

// Memory of holders that went, for the next ones; it stays with the process
// (a holder needs no more than the deepest chain of live calls keeps).
struct FreeBlock {
  FreeBlock *next;
};
FreeBlock *freeHolders = nullptr;

// The spare holder and the name table it was made under (its bag's class
// is a name id of that table).
CArgumentsHolder *spareHolder = nullptr;
uint32_t spareTable = 0;

// Nearly every argument: a number's storable value is the cell itself,
// holding no reference, with no marks.
void CopyNumber(const CVar &source, CVar &value) {
  value = source;
  value.marks = 0;
  value.readOnly = 0;
}

}  // namespace

// Every named call goes through the steps of a takeover or of a new holder:
// those marked always_inline are written once here and inlined into the two
// builders at the end of the file, which only this file calls.

void *CArgumentsHolder::operator new(size_t size) {
  static_assert(sizeof(CArgumentsHolder) >= sizeof(FreeBlock));
  FreeBlock *block = freeHolders;
  if (!block) return ::operator new(size);
  freeHolders = block->next;
  return block;
}

void CArgumentsHolder::operator delete(void *block) noexcept {
  freeHolders = new (block) FreeBlock{freeHolders};
}

CArgumentsHolder::CArgumentsHolder(int argc, int16_t lengthName, int16_t argumentsName)
    : m_lengthName(lengthName), m_argumentsName(argumentsName), m_freshClassId(CBDispatchBag::GetClassId()) {
  StartCapture(argc);
  StopKeepingMemberAnswers();  // its members are made on the first question
}

CArgumentsHolder::~CArgumentsHolder() {
  // Releasing a captured value must not bring this holder to zero again.
  m_refCount = kCountDuringCleanup;
  ReleaseCaptured(m_captured);
}

void CArgumentsHolder::StartCapture(int argc) {
  m_captured.count = argc;
  m_captured.taken = 0;
  m_captured.block = argc <= kInlineArguments ? nullptr : GetVarBlockAllocator()->Alloc(static_cast<uint32_t>(argc));
}

[[gnu::always_inline]] inline void CArgumentsHolder::Capture(const CVar *arguments) {
  CVar *values = m_captured.Values();
  for (; m_captured.taken < m_captured.count; ++m_captured.taken) {
    const CVar &argument = arguments[m_captured.taken];
    CVar &value = values[m_captured.taken];
    if (const CVar *source = ArgumentNumber(argument)) {
      CopyNumber(*source, value);
      continue;
    }
    value = CVar{};
    CVar::Init(value);
    StorableArgument(argument, value);
  }
}

[[gnu::always_inline]] inline bool CArgumentsHolder::TakeOverNumbers(int argc, const CVar *arguments) {
  if (argc > kInlineArguments || m_captured.block) return false;
  const CVar *sources[kInlineArguments];
  for (int i = 0; i < argc; ++i) {
    sources[i] = ArgumentNumber(arguments[i]);
    if (!sources[i]) return false;
  }
  for (int i = 0; i < m_captured.taken; ++i)
    if (CVar::HoldsReference(m_captured.inlineValues[i])) return false;
  m_captured.count = m_captured.taken = argc;
  for (int i = 0; i < argc; ++i) CopyNumber(*sources[i], m_captured.inlineValues[i]);
  return true;
}

void CArgumentsHolder::ReleaseCaptured(Captured &captured) {
  if (captured.block) {
    GetVarBlockAllocator()->Free(captured.block);  // releases every cell
  } else {
    for (int i = 0; i < captured.taken; ++i)
      if (CVar::HoldsReference(captured.inlineValues[i])) CVar::Release(captured.inlineValues[i]);
  }
  captured.block = nullptr;
  captured.taken = 0;
}

bool CArgumentsHolder::IsFresh() const {
  auto *bag = const_cast<CArgumentsHolder *>(this);
  return !m_filled && bag->CBDispatchBag::GetClassId() == m_freshClassId && !bag->CBDispatchBag::GetClassFile() &&
         !IsPrivileged() && !IsDirty() && !bag->CBDispatchBag::IsReleased();
}

[[gnu::always_inline]] inline CArgumentsHolder *CArgumentsHolder::Reusable(const CVar &variable) {
  if (variable.tag != TAG_OBJECT || variable.w12.obj.member || variable.readOnly || (variable.marks & kMarkWatched))
    return nullptr;
  ISupports *object = variable.w0.object;
  if (!object || typeid(*object) != typeid(CArgumentsHolder)) return nullptr;
  auto *holder = static_cast<CArgumentsHolder *>(object);
  return holder->m_refCount == 1 && holder->IsFresh() ? holder : nullptr;
}

int32_t CArgumentsHolder::Release() {
  if (m_refCount != 1 || spareHolder || !IsFresh()) return CBDispatchBag::Release();
  // The values go now, as they would with the holder.
  m_refCount = kCountDuringCleanup;
  ReleaseCaptured(m_captured);
  // A captured value let go just now may have been a holder that became the
  // spare itself: this one then ends as any other object does, and the spare
  // is not overwritten and lost.
  if (spareHolder) {
    m_refCount = 1;
    return CBDispatchBag::Release();
  }
  m_refCount = 0;
  spareHolder = this;
  spareTable = CFixedName::tablesMade;
  return 0;
}

[[gnu::always_inline]] inline CArgumentsHolder *CArgumentsHolder::Make(int argc, int16_t lengthName, int16_t argumentsName) {
  CArgumentsHolder *holder = spareHolder;
  spareHolder = nullptr;
  if (!holder || spareTable != CFixedName::tablesMade) {
    delete holder;
    return new CArgumentsHolder(argc, lengthName, argumentsName);
  }
  holder->m_refCount = 1;
  holder->m_lengthName = lengthName;
  holder->m_argumentsName = argumentsName;
  holder->StartCapture(argc);
  return holder;
}

// Kept out of the builder, whose takeover of numbers then needs no frame
// of its own.
[[gnu::noinline]] void CArgumentsHolder::TakeOver(int argc, const CVar *arguments) {
  Captured previous = m_captured;
  StartCapture(argc);
  try {
    Capture(arguments);
  } catch (...) {
    ReleaseCaptured(m_captured);
    m_captured = previous;
    throw;
  }
  ReleaseCaptured(previous);
}

void CArgumentsHolder::Fill() {
  if (m_filled) return;
  m_filled = true;
  auto *arguments = new CBDispatchBag;
  CVar cell;
  CVar::Init(cell);
  uint32_t handle = 0;
  arguments->FindMember(m_lengthName, &handle, kFindCreate);
  CVar::SetInt(cell, m_captured.count);
  arguments->PutValue(handle, cell);
  CVar *values = m_captured.Values();
  for (int i = 0; i < m_captured.taken; ++i) {
    CVar index;
    CVar::Init(index);
    CVar::SetInt(index, i);
    arguments->FindElement(1, &index, &handle, kFindCreate);
    arguments->PutValue(handle, values[i]);
  }
  ReleaseCaptured(m_captured);
  CBDispatchBag::FindMember(m_argumentsName, &handle, kFindCreate);
  CVar::SetObject(cell, arguments);
  arguments->Release();
  CBDispatchBag::PutValue(handle, cell);
  CBDispatchBag::SetSlotFlags(handle, CBDispatchBag::GetSlotFlags(handle) | kSlotReportedProtected);
  CVar::Release(cell);
}

// ---- Interfaces ----

void *CArgumentsHolder::GetInterface(int id) {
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

namespace {

// The variable comes to hold a new holder of the call. Kept apart from the
// takeover, which nearly every call of a plain function goes through: the
// steps of a new holder inlined with it would cost that one too.
[[gnu::noinline]] void BuildNewArgumentsHolder(CVar &variable, int argc, const CVar *arguments, int16_t lengthName,
                                               int16_t argumentsName) {
  CArgumentsHolder *holder = CArgumentsHolder::Make(argc, lengthName, argumentsName);
  try {
    holder->Capture(arguments);
  } catch (...) {
    holder->Release();
    throw;
  }
  // A plain variable takes the holder as an assignment would give it; one
  // that stands for another cell, is watched or read-only goes through the
  // assignment itself.
  const bool plain = variable.tag != TAG_REFERENCE && !(variable.tag == TAG_OBJECT && variable.w12.obj.member) &&
                     !variable.readOnly && !(variable.marks & kMarkWatched);
  if (plain) {
    // The variable takes the reference the holder was made with; one that
    // holds no reference (nearly always a fresh cell) is written in place.
    if (CVar::HoldsReference(variable)) {
      CVar::TakeObject(variable, holder, holder);
    } else {
      variable.w0.object = holder;
      variable.w12.obj.dispatch = holder;
      variable.w12.obj.member = 0;
      variable.record = nullptr;
      variable.tag = TAG_OBJECT;
    }
    variable.reserved = 0;
    return;
  }
  CVar cell{};
  CVar::SetObject(cell, holder);
  holder->Release();
  try {
    CVar::Assign(cell, variable);
  } catch (...) {
    CVar::Release(cell);
    throw;
  }
  CVar::Release(cell);
}

}  // namespace

void BuildArgumentsHolder(CVar &variable, int argc, const CVar *arguments, int16_t lengthName, int16_t argumentsName) {
  if (CArgumentsHolder *previous = CArgumentsHolder::Reusable(variable)) {
    if (!previous->TakeOverNumbers(argc, arguments)) previous->TakeOver(argc, arguments);
    return;
  }
  BuildNewArgumentsHolder(variable, argc, arguments, lengthName, argumentsName);
}

// The associative array: its key map and slots, the script class
// "AssocArray" with its constructor, and the member enumeration over its keys.
// A removed key's slot is emptied and never handed out again, so slot
// numbers and the key count part company; the enumeration walks the slots
// and steps over those of removed keys, so every key still there is listed
// once.
#include "objects/associative_array.h"

#include "foundation/value_text.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "foundation/dispatch.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "script/compiler/alloc_block_vars.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// The capacity of the first block of slots.
constexpr int32_t kFirstCapacity = 4;

IAllocBlockVars &Cells() { return *GetVarBlockAllocator(); }

// A subscript's text: a string's own text, any other value's display text
// without the blanks numbers are shown with in front (so the number 1 and
// the text "1" are one key).
std::string KeyText(const CVar &subscript) {
  if (CVar::Flags(subscript) & (TF_CHARACTER | TF_MEMO)) return CVar::GetText(subscript);
  std::string text = FormatValueToText(subscript, false);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}
}  // namespace

// ---- The key map ----

const CString *CKeyMap::FirstKey() const {
  if (!m_pHashTable) return nullptr;
  for (UINT bucket = 0; bucket < m_nHashTableSize; ++bucket)
    if (m_pHashTable[bucket]) return &m_pHashTable[bucket]->key;
  return nullptr;
}

const CString *CKeyMap::KeyAfter(const char *key) const {
  UINT bucket;
  const CAssoc *assoc = GetAssocAt(key, bucket);
  if (!assoc) return nullptr;
  if (assoc->pNext) return &assoc->pNext->key;
  while (++bucket < m_nHashTableSize)
    if (m_pHashTable[bucket]) return &m_pHashTable[bucket]->key;
  return nullptr;
}

// ---- The object ----

CAssociativeArray::CAssociativeArray() = default;

CAssociativeArray::~CAssociativeArray() {
  // Released cells may hold objects that release this object's face again.
  m_refCount = kCountDuringCleanup;
  if (m_cells) Cells().Free(m_cells);
}

void *CAssociativeArray::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IEnumProps: return static_cast<IEnumProps *>(this);
    case IID_IIndex: return static_cast<IIndex *>(this);
    case IID_IAssociativeArray: return static_cast<IAssociativeArray *>(this);
    default: return nullptr;
  }
}

int32_t CAssociativeArray::SlotOf(const char *key, bool create) {
  void *slot = nullptr;
  if (m_keys.Lookup(key, slot)) return static_cast<int32_t>(reinterpret_cast<intptr_t>(slot));
  if (!create) return -1;
  if (m_used == m_capacity) {
    const int32_t capacity = m_capacity == 0 ? kFirstCapacity : 2 * m_capacity - m_capacity / 2;
    m_cells = m_cells ? Cells().Grow(m_cells, static_cast<uint32_t>(capacity))
                      : Cells().Alloc(static_cast<uint32_t>(capacity));
    m_capacity = capacity;
  }
  const int32_t fresh = m_used++;
  m_keys.SetAt(key, reinterpret_cast<void *>(static_cast<intptr_t>(fresh)));
  m_slotKeys.push_back(SlotKey{key, true});
  return fresh;
}

int CAssociativeArray::LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) {
  if (count != 1) {
    RaiseError(193);
    return 0;
  }
  const int32_t slot = SlotOf(KeyText(subscripts[0]).c_str(), flags & kFindCreate);
  if (slot < 0) return 0;
  *position = static_cast<uint32_t>(slot) + 1;
  return 1;
}

void CAssociativeArray::PutElement(uint32_t position, const CVar &value) {
  CVar::Assign(value, m_cells[position - 1]);
}

void CAssociativeArray::GetElement(uint32_t position, CVar &out) { CVar::Assign(m_cells[position - 1], out); }

// ---- Keys ----

void CAssociativeArray::FirstKey(CVar &cell, int) {
  if (const CString *key = m_keys.FirstKey())
    CVar::SetCString(cell, *key);
  else
    CVar::SetLogical(cell, 0);
}

void CAssociativeArray::NextKey(CVar *result, char *key) {
  CVar::SetLogical(*result, 0);
  if (!key) {
    RaiseTypeError(kExpectString);
    return;
  }
  if (const CString *next = m_keys.KeyAfter(key)) CVar::SetCString(*result, *next);
}

int32_t CAssociativeArray::IsKey(char *key) {
  if (!key) {
    RaiseTypeError(kExpectString);
    return 0;
  }
  return SlotOf(key, false) >= 0;
}

int32_t CAssociativeArray::RemoveKey(char *key) {
  if (!key) return 0;
  const int32_t slot = SlotOf(key, false);
  if (slot < 0) return 0;
  m_keys.RemoveKey(key);
  // The slot stays with the removed key; what it held goes now rather than
  // with the object.
  m_slotKeys[slot].live = false;
  CVar::Clear(m_cells[slot]);
  return 1;
}

int32_t CAssociativeArray::RemoveAll() {
  m_keys.RemoveAll();
  for (int32_t slot = 0; slot < m_used; ++slot) {
    m_slotKeys[slot].live = false;
    CVar::Clear(m_cells[slot]);
  }
  return 1;
}

// ---- The member enumeration ----

int32_t CAssociativeArray::LiveFrom(int32_t slot) const {
  while (slot < m_used && !IsLive(slot)) ++slot;
  return slot;
}

int32_t CAssociativeArray::LiveUpTo(int32_t slot) const {
  while (slot >= 0 && !IsLive(slot)) --slot;
  return slot;
}

int CAssociativeArray::GoFirst() {
  m_position = LiveFrom(0);
  return !AtEnd();
}

int CAssociativeArray::Skip(int n) {
  if (n == 0) return 0;
  int32_t slot = m_position;
  for (int moved = 0; moved < (n > 0 ? n : -n); ++moved) {
    if (n > 0) {
      if (slot >= m_used) return 0;  // past the end: no move
      slot = LiveFrom(slot + 1);
    } else {
      slot = LiveUpTo(slot - 1);
      if (slot < 0) return 0;  // before the first key: no move
    }
  }
  m_position = slot;
  return 1;
}

void CAssociativeArray::GetPosition(void *buffer) { std::memcpy(buffer, &m_position, sizeof m_position); }

void CAssociativeArray::SetPosition(const void *buffer) { std::memcpy(&m_position, buffer, sizeof m_position); }

int CAssociativeArray::GoLast() {
  const int32_t last = LiveUpTo(m_used - 1);
  m_position = last < 0 ? m_used : last;
  return last >= 0;
}

int CAssociativeArray::AtStart() { return LiveUpTo(m_position - 1) < 0; }

void CAssociativeArray::GetValue(CVar &cell) {
  if (IsLive(m_position))
    GetElement(static_cast<uint32_t>(m_position) + 1, cell);
  else
    CVar::Clear(cell);
}

void CAssociativeArray::PutValue(const CVar &cell) {
  if (IsLive(m_position)) PutElement(static_cast<uint32_t>(m_position) + 1, cell);
}

void CAssociativeArray::GetName(char *buffer, size_t size) {
  if (size == 0) return;
  std::snprintf(buffer, size, "%s", IsLive(m_position) ? m_slotKeys[m_position].key.c_str() : "");
}

// ---- The script class ----
namespace {
PropertyDescriptor firstKeyRow = {kPropIdAssocFirstKey, -1, "firstKey", 0, kPropTypeValue, kPropReadOnly,
                                  IID_IAssociativeArray, Accessor<&IAssociativeArray::FirstKey>, {}, 0, nullptr,
                                  nullptr, nullptr};
PropertyDescriptor *const assocProperties[] = {&ClassNameRow, &firstKeyRow, nullptr};

constexpr int32_t nextKeyTypes[] = {kTypeValue, kTypeText};
constexpr int32_t keyTestTypes[] = {kTypeLogical, kTypeText};
constexpr int32_t logicalResult[] = {kTypeLogical};
constexpr int32_t associativeArrayIntegerResult[] = {kTypeInt32};
constexpr NativeSignature nextKeySignature = {2, nextKeyTypes};
constexpr NativeSignature keyTestSignature = {2, keyTestTypes};
constexpr NativeSignature removeAllSignature = {1, logicalResult};
constexpr NativeSignature countSignature = {1, associativeArrayIntegerResult};

MethodDescriptor assocMethods[] = {
    {-1, "nextKey", IID_IAssociativeArray, MethodEntry<&IAssociativeArray::NextKey>(), &nextKeySignature},
    {-1, "isKey", IID_IAssociativeArray, MethodEntry<&IAssociativeArray::IsKey>(), &keyTestSignature},
    {-1, "removeKey", IID_IAssociativeArray, MethodEntry<&IAssociativeArray::RemoveKey>(), &keyTestSignature},
    {-1, "removeAll", IID_IAssociativeArray, MethodEntry<&IAssociativeArray::RemoveAll>(), &removeAllSignature},
    {-1, "count", IID_IAssociativeArray, MethodEntry<&IAssociativeArray::Count>(), &countSignature},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t associativeArrayNoEvents[] = {kEndOfEvents};
const ClassDescriptor assocClass = {"AssocArray", assocProperties, assocMethods, associativeArrayNoEvents};
CDispatchMap *assocClassMap = nullptr;

constexpr int32_t associativeArrayConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor associativeArrayConstructorRecord = {"AssocArray::AssocArray", NativeEntryOf(&CreateAssocArrayObject), 1,
                                             associativeArrayConstructorTypes};
}  // namespace

// Named by the object model's start-up, so that programs keep this module.
extern const bool assocArrayClassRegistered = RegisterBuiltinDescriptor(associativeArrayConstructorRecord);

ISupports *CAssociativeArray::ScriptObject() { return WrapperOf(this, m_wrapper, assocClass, assocClassMap); }

ISupports *CreateAssocArrayObject() {
  auto *array = new CAssociativeArray;
  return HandOverToFace(*array, array->ScriptObject());
}

// Members, elements, slot flags, protection and the released state of a
// property bag. Values live in one array of cells from the cell allocator,
// which doubles as members are added; the member map keeps every key ever
// made, deleted or not.
#include "objects/dispatch_bag.h"

#include "objects/builtin_registry.h"
#include "objects/deferred_release.h"
#include "objects/enum_props.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "objects/procedure_service.h"
#include "script/compiler/alloc_block_vars.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <vector>

namespace {
CFixedName objectName("Object");

// The value blocks of bags let go while another bag's values are being
// released: a chain of objects each holding the next (a linked list of
// 100,000 of them) would otherwise release each one inside its
// predecessor's release, one level of the machine stack per object. The
// outermost release frees them one after another instead.
struct CBagValueRelease {
  std::vector<CVar *> pending;
  bool releasing = false;
};
thread_local CBagValueRelease bagValueRelease;

void ReleaseBagValueBlock(CVar *values) {
  CBagValueRelease &work = bagValueRelease;
  work.pending.push_back(values);
  if (work.releasing) return;
  work.releasing = true;
  struct CEndRelease {
    ~CEndRelease() { bagValueRelease.releasing = false; }
  } end;
  while (!work.pending.empty()) {
    CVar *next = work.pending.back();
    work.pending.pop_back();
    GetVarBlockAllocator()->Free(next);
  }
}
}  // namespace

CBDispatchBag::CBDispatchBag() : m_classId(objectName.Id()) {
  KeepMemberAnswers();
  m_cells.storesInPlace = true;  // until a notifier is there to be told
}

CBDispatchBag::~CBDispatchBag() {
  m_refCount = kCountDuringCleanup;
  DetachNotifier();
  // The constructor of a class declared "from" a file opened that file as a
  // procedure file; the object's end closes it again.
  if (!m_classFile.empty()) GetProcedureService().CloseProcedureFile(m_classFile.c_str());
  FreeValues();
}

void *CBDispatchBag::GetInterface(int id) {
  switch (id) {
    case IID_IBDispatch: return static_cast<IBDispatch *>(this);
    case IID_IBDispatchBag: return static_cast<IBDispatchBag *>(this);
    case IID_CBDispatchBag: return this;
    case IID_INotify:
      if (!m_notifier) {
        m_notifier = new CNotify(this);
        m_cells.storesInPlace = false;  // every store tells it
      }
      return static_cast<INotify *>(m_notifier);
    default: return nullptr;
  }
}

// ---- Finding and adding members ----
int CBDispatchBag::FindMember(int32_t key, uint32_t *handle, uint32_t flags) {
  CheckNotReleased();
  if (!m_hasLastMember || m_lastMemberKey != key) {
    auto found = m_members.find(key);
    if (found == m_members.end()) {
      if (!(flags & kFindCreate)) return 0;
      found = m_members.emplace(key, kHandleBagSlot | AddSlot(flags)).first;
      NewMemberTableVersion();
      *handle = found->second;
      RememberMember(key, found->second);
      return 1;
    }
    RememberMember(key, found->second);
  }
  uint32_t &slotFlags = m_slotFlags[m_lastMemberHandle & kHandleSlotMask];
  if (slotFlags & kSlotDeleted) {
    if (!(flags & kFindCreate)) return 0;
    slotFlags = (flags & ~kFindCreate) | kSlotPresent;
    NewMemberTableVersion();
  }
  *handle = m_lastMemberHandle;
  return 1;
}

void CBDispatchBag::RememberMember(int32_t key, uint32_t handle) {
  m_hasLastMember = true;
  m_lastMemberKey = key;
  m_lastMemberHandle = handle;
}

int CBDispatchBag::FindElement(int, const CVar *indexes, uint32_t *handle, uint32_t flags) {
  CheckNotReleased();
  int32_t key = kElementKey | static_cast<uint16_t>(ValueToInt16(indexes[0]));
  auto found = m_members.find(key);
  if (found != m_members.end()) {  // a deleted element counts as found
    *handle = found->second;
    return 1;
  }
  if (!(flags & kFindCreate)) return 0;
  uint32_t made = kHandleBagSlot | AddSlot(flags);
  m_members[key] = made;
  NewMemberTableVersion();
  *handle = made;
  NotifyIfAdvised(8);
  return 1;
}

uint32_t CBDispatchBag::AddSlot(uint32_t flags) {
  // A handle keeps the slot number in 15 bits: a further slot would take the
  // handle of slot 0.
  if (m_cells.count > static_cast<int32_t>(kHandleSlotMask)) RaiseError(192);
  if (m_cells.count == m_capacity) {
    int32_t capacity = m_capacity ? m_capacity * 2 : 4;
    IAllocBlockVars *allocator = GetVarBlockAllocator();
    m_cells.values = m_cells.values ? allocator->Grow(m_cells.values, capacity) : allocator->Alloc(capacity);
    m_capacity = capacity;
  }
  m_slotFlags.push_back((flags & ~kFindCreate) | kSlotPresent);
  m_cells.flags = m_slotFlags.data();
  m_slotFlags2.push_back(0);
  m_cells.flags2 = m_slotFlags2.data();
  CVar::Init(m_cells.values[m_cells.count]);
  return static_cast<uint32_t>(m_cells.count++);
}

// ---- Values ----
void CBDispatchBag::GetValue(uint32_t handle, CVar &cell) {
  uint32_t slot = SlotOf(handle);
  CheckAccess(slot);  // protection is tested before the released state
  CheckNotReleased();
  CVar::Assign(m_cells.values[slot], cell);
}

void CBDispatchBag::PutValue(uint32_t handle, const CVar &cell) {
  uint32_t slot = SlotOf(handle);
  CheckNotReleased();
  CheckAccess(slot);
  if ((m_slotFlags[slot] & kSlotReadOnly) || (m_slotFlags2[slot] & kSlot2ReadOnlyAtRunTime)) RaiseError(282);
  CVar::Assign(cell, m_cells.values[slot]);
  NotifyIfAdvised(0);
}

void CBDispatchBag::PutValueRaw(uint32_t handle, const CVar &cell) {
  uint32_t slot = SlotOf(handle);
  CheckNotReleased();
  CVar::Assign(cell, m_cells.values[slot]);
  NotifyIfAdvised(0);
}

void CBDispatchBag::DeleteMember(uint32_t handle) {
  uint32_t slot = SlotOf(handle);
  CheckNotReleased();  // a released bag has no values left to release
  CVar::Clear(m_cells.values[slot]);
  m_slotFlags[slot] = (m_slotFlags[slot] & kSlotPresent) | kSlotDeleted;
  NewMemberTableVersion();
}

// ---- Slot flags ----
uint32_t CBDispatchBag::GetSlotFlags(uint32_t handle) { return m_slotFlags[SlotOf(handle)]; }

void CBDispatchBag::SetSlotFlags(uint32_t handle, uint32_t flags) {
  m_slotFlags[SlotOf(handle)] = flags;  // may delete or revive the member
  NewMemberTableVersion();
  m_dirty = 1;
}

uint32_t CBDispatchBag::GetSlotFlags2(uint32_t handle) { return m_slotFlags2[SlotOf(handle)]; }

void CBDispatchBag::SetSlotFlags2(uint32_t handle, uint32_t flags) { m_slotFlags2[SlotOf(handle)] = flags; }

// ---- Protection ----
int CBDispatchBag::EnterPrivileged() {
  int previous = m_privileged;
  m_privileged = 1;
  return previous;
}

void CBDispatchBag::ProtectMember(int32_t key) {
  CheckNotReleased();
  uint32_t handle;
  FindMember(key, &handle, kFindCreate);
  m_slotFlags[handle & kHandleSlotMask] |= kSlotProtected | kSlotReportedProtected;
}

ISupports *CBDispatchBag::NewEnumerator() {
  CheckNotReleased();
  return NewBagEnumerator(this);
}

bool CBDispatchBag::IsUntouchedBag(int16_t classId) const {
  return m_classId == classId && m_members.empty() && !m_notifier && !m_released && m_classFile.empty() && !m_dirty &&
         !m_privileged;
}

// ---- Notices, class and life ----
void CBDispatchBag::NotifyChanged() { NotifyIfAdvised(0); }

const char *CBDispatchBag::GetClassName() { return NameText(m_classId); }

void CBDispatchBag::Close() {
  m_released = 1;
  StopKeepingMemberAnswers();  // a released bag answers nothing but error 281
  FreeValues();
  DetachNotifier();
}

void CBDispatchBag::DetachNotifier() {
  CNotify *notifier = m_notifier;
  if (!notifier) return;
  m_notifier = nullptr;
  notifier->NotifyOwnerGone();
  DeferredRelease(notifier);
}

void CBDispatchBag::FreeValues() {
  CVar *values = m_cells.values;
  m_cells.values = nullptr;
  m_cells.count = 0;
  m_capacity = 0;
  if (values) ReleaseBagValueBlock(values);
}

uint32_t CBDispatchBag::SlotOf(uint32_t handle) const {
  uint32_t slot = handle & kHandleSlotMask;
  if (slot >= m_slotFlags.size()) RaiseError(167);
  return slot;
}

void CBDispatchBag::CheckNotReleased() const {
  if (m_released) RaiseError(281);
}

void CBDispatchBag::CheckAccess(uint32_t slot) const {
  if ((m_slotFlags[slot] & kSlotProtected) && !m_privileged) RaiseError(374);
}

void CBDispatchBag::NotifyIfAdvised(int code) {
  if (m_notifier) m_notifier->Notify(code);
}

// ---- The Object class's constructor ----
ISupports *ObjectConstructor(int32_t extra, ...) {
  if (extra > 1) RaiseErrorText(59, "1");
  return new CBDispatchBagDebug;
}

namespace {
constexpr int32_t objectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor objectConstructorRecord = {"Object::Object", NativeEntryOf(&ObjectConstructor),
                                                   1 | kBuiltinVarArgs, objectConstructorTypes};
[[maybe_unused]] const bool objectConstructorRegistered = RegisterBuiltinDescriptor(objectConstructorRecord);
}  // namespace

// Member operations by name over `IBDispatch` and `IBDispatchBag`.
#include "objects/member_helpers.h"

#include "foundation/database_layer_services.h"
#include "foundation/dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

#include <cctype>
#include <string>

namespace {
// The member's handle when it exists.
bool Existing(IBDispatch *dispatch, int16_t nameId, uint32_t *handle) {
  // Flag word 0 asks for a lookup without kFindCreate, so a miss adds no slot. A null dispatch
  // counts as a miss, which lets callers pass an unchecked GetIBDispatch result.
  return dispatch && dispatch->FindMember(nameId, handle, 0);
}

IBDispatchBag *BagOf(ISupports *object) { return GetInterfaceAs<IBDispatchBag>(object, IID_IBDispatchBag); }
}  // namespace

int16_t RequireFreeMemberName(ISupports *object, const char *name) {
  const int16_t nameId = InternNameCopy(name);
  uint32_t handle;
  if (Existing(GetIBDispatch(object), nameId, &handle)) RaiseErrorText(145, name);
  return nameId;
}

void SetMemberFlags(ISupports *object, int16_t nameId, uint32_t bits) {
  uint32_t handle;
  IBDispatchBag *bag = BagOf(object);
  if (!bag || !Existing(GetIBDispatch(object), nameId, &handle)) return;
  // SetSlotFlags replaces the whole word, so the old bits are read and written back with the new
  // ones.
  bag->SetSlotFlags(handle, bag->GetSlotFlags(handle) | bits);
}

void SetMemberObject(ISupports *object, ISupports *child, int16_t nameId) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  // The object must answer both interfaces, since neither pointer is tested here. The slot bits
  // passed along with kFindCreate make a new slot read-only from the start.
  dispatch->FindMember(nameId, &handle, kFindCreate | kSlotWritten | kSlotReadOnly);
  ScopedCell value;
  CVar::SetObject(*value, child);
  // An ordinary PutValue would raise error 282 on the read-only slot.
  BagOf(object)->PutValueRaw(handle, *value);
}

bool GetMemberByName(ISupports *object, const char *name, CVar &cell) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  // On a miss the cell is left as the caller had it.
  if (!Existing(dispatch, InternNameCopy(name), &handle)) return false;
  dispatch->GetValue(handle, cell);
  return true;
}

bool PutMemberByName(ISupports *object, const char *name, const CVar &cell) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  if (!Existing(dispatch, InternNameCopy(name), &handle)) return false;
  // Must come before the store, because the parent's slot is found through this object's current
  // name. Were "name" changed from "a" to "b" first, the search would look for B and miss slot A.
  MarkChangedInParent(object);
  dispatch->PutValue(handle, cell);
  return true;
}

void SetMemberFlags2ByName(ISupports *object, const char *name, uint32_t bits, int set) {
  IBDispatch *dispatch = GetIBDispatch(object);
  IBDispatchBag *bag = BagOf(object);
  uint32_t handle;
  if (!bag || !Existing(dispatch, InternNameCopy(name), &handle)) return;
  const uint32_t flags = bag->GetSlotFlags2(handle);
  // With flags 0x6 and bits 0x2, clearing leaves 0x4 and setting leaves 0x6.
  bag->SetSlotFlags2(handle, set ? (flags | bits) : (flags & ~bits));
}

void SetStringMemberByName(ISupports *object, const char *name, const char *text) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  dispatch->FindMember(InternNameCopy(name), &handle, kFindCreate);
  ScopedCell value;
  CVar::SetCString(*value, text ? text : "");
  dispatch->PutValue(handle, *value);
  IBDispatchBag *bag = BagOf(object);
  // Done after the store, so that a present bit set by creating or filling the slot does not
  // survive; the other bits stay.
  bag->SetSlotFlags(handle, (bag->GetSlotFlags(handle) & ~kSlotPresent) | kSlotStringMember);
}

void MarkChangedInParent(ISupports *object) {
  ScopedCell name;
  if (!GetMemberByName(object, "name", *name) || !CVar::IsStringTag(name->tag)) return;
  std::string upper = CVar::GetText(*name);
  // toupper is undefined for negative char values, hence the cast to unsigned char first.
  // "button1" becomes "BUTTON1".
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int16_t memberId = InternCString(upper);

  ScopedCell parentCell;
  if (!GetMemberByName(object, "parent", *parentCell) || parentCell->tag != TAG_OBJECT) return;
  ISupports *parent = parentCell->w0.object;
  IBDispatch *parentDispatch = GetIBDispatch(parent);
  IBDispatchBag *parentBag = BagOf(parent);
  if (!parentDispatch || !parentBag || parentDispatch->IsReleased()) return;
  uint32_t handle;
  // The unchanged bit makes this a one-time step: the first write clears it below, and later
  // writes stop here until it is set again.
  if (!Existing(parentDispatch, memberId, &handle) || !(parentBag->GetSlotFlags(handle) & kSlotUnchanged)) return;

  GetIBDispatch(object)->ResetChanges(0);
  parentBag->SetSlotFlags2(handle, parentBag->GetSlotFlags2(handle) | kSlot2ContainedChanged);
  parentBag->SetSlotFlags(handle, parentBag->GetSlotFlags(handle) & ~kSlotUnchanged);
}

void SetCurrentSession(int32_t session) { DatabaseLayerServices().SwitchSession(session); }

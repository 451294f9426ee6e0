// Collecting an object's children by class and re-linking them to their
// members: walks over the object's members with the member cursor every
// inspector uses.
#include "objects/child_objects.h"

#include <strings.h>

#include <algorithm>

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/dispatch_bag.h"
#include "objects/enum_props.h"
#include "objects/member_helpers.h"
#include "platform/mfc/supports.h"

std::vector<ISupports *> CollectChildObjectsByClass(ISupports *object, const std::string &className) {
  std::vector<ISupports *> children;
  auto *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  if (!dispatch) return children;
  ISupports *enumerator = dispatch->NewEnumerator();
  IEnumProps *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  CVar cell;
  CVar::Init(cell);
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    members->GetValue(cell);
    ISupports *child = cell.tag == TAG_OBJECT ? CVar::GetObject(cell) : nullptr;
    auto *childDispatch = child ? GetInterfaceAs<IBDispatch>(child, IID_IBDispatch) : nullptr;
    const char *name = childDispatch ? childDispatch->GetClassName() : nullptr;
    if (name && strcasecmp(name, className.c_str()) == 0 &&
        std::find(children.begin(), children.end(), child) == children.end())
      children.push_back(child);
  }
  CVar::Release(cell);
  enumerator->Release();
  return children;
}

// ---- Re-linking children to the members that hold them ----

namespace {

std::vector<ChildRelinker> &ChildRelinkers() {
  static std::vector<ChildRelinker> relinkers;
  return relinkers;
}

}  // namespace

void AddChildRelinker(ChildRelinker relinker) {
  std::vector<ChildRelinker> &relinkers = ChildRelinkers();
  if (std::find(relinkers.begin(), relinkers.end(), relinker) == relinkers.end()) relinkers.push_back(relinker);
}

void RelinkChildObjects(ISupports *object) {
  auto *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  if (!dispatch || dispatch->IsReleased() || ChildRelinkers().empty()) return;
  // The children are read first: a relinker may change the members (a
  // control renamed moves to its new member).
  std::vector<std::pair<ISupports *, int16_t>> children;
  ISupports *enumerator = dispatch->NewEnumerator();
  auto *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  if (members) members->GoFirst();
  for (; members && !members->AtEnd(); members->Skip(1)) {
    // Only the object's own named members: its class's properties (a form's
    // active control, a control's parent) hold objects it does not own, and
    // an element's number is no name.
    if ((members->GetFlags() & (kSlotPresent | kSlotDeleted)) != kSlotPresent || members->GetNameId() > 0xFFFF)
      continue;
    ScopedCell value;
    members->GetValue(*value);
    if (value->tag != TAG_OBJECT || !CVar::GetObject(*value)) continue;
    char name[256] = "";
    members->GetName(name, sizeof name);
    if (!*name) continue;
    ISupports *child = CVar::GetObject(*value);
    child->AddRef();
    children.emplace_back(child, InternNameCopy(name));
  }
  if (enumerator) enumerator->Release();
  for (auto &[child, nameId] : children) {
    // A member an earlier relink took away (a control's default member, once
    // it went by another) no longer holds its child.
    uint32_t handle = 0;
    ScopedCell held;
    if (dispatch->FindMember(nameId, &handle, 0)) dispatch->GetValue(handle, *held);
    if (held->tag == TAG_OBJECT && CVar::GetObject(*held) == child)
      for (ChildRelinker relinker : ChildRelinkers()) relinker(object, child, nameId);
    child->Release();
  }
}

// ---- The object tree as the designer's writer and paste walk it ----

namespace {

// Calls `visit` with each member's name id and object, while it answers true.
template <typename Visit>
void ForEachObjectMember(ISupports *object, Visit visit) {
  auto *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  if (!dispatch) return;
  ISupports *enumerator = dispatch->NewEnumerator();
  IEnumProps *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  ScopedCell cell;
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    members->GetValue(*cell);
    if (cell->tag == TAG_OBJECT && !visit(*members, CVar::GetObject(*cell))) break;
  }
  enumerator->Release();
}

}  // namespace

ISupports *GetParentObject(ISupports *object) {
  static CFixedName parentName("parent");
  auto *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  uint32_t handle = 0;
  if (!dispatch || !dispatch->FindMember(parentName.Id(), &handle, 0)) return nullptr;
  ScopedCell cell;
  dispatch->GetValue(handle, *cell);
  // The member keeps the parent: the answer outlives the cell.
  return cell->tag == TAG_OBJECT ? CVar::GetObject(*cell) : nullptr;
}

bool FindNameInParent(ISupports *object, char *buffer, size_t size) {
  if (!object || !object->GetInterface(IID_IControlProps2) || !object->GetInterface(IID_IControlAggregateProps))
    return false;
  bool found = false;
  ForEachObjectMember(GetParentObject(object), [&](IEnumProps &members, ISupports *child) {
    if (child != object || !(members.GetFlags() & kSlotPresent)) return true;
    members.GetName(buffer, size);
    found = true;
    return false;
  });
  return found;
}

void MarkChildProperties(ISupports *object, bool recurse) {
  ForEachObjectMember(object, [&](IEnumProps &members, ISupports *child) {
    if (GetParentObject(child) != object) return true;
    if (members.GetFlags() & kSlotPresent)
      SetMemberFlags(object, static_cast<int16_t>(members.GetNameId()), kSlotWritten);
    if (recurse) {
      RelinkChildObjects(child);
      MarkChildProperties(child, true);
    }
    return true;
  });
}

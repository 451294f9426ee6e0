// Collecting an object's children by class: a walk over its members with
// the member cursor every inspector uses.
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
    if (recurse) MarkChildProperties(child, true);
    return true;
  });
}

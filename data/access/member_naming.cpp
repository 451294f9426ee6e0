// Names of the data objects made for an owner.
#include "data/access/member_naming.h"

#include "data/access/companion_position.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/enum_props.h"

namespace {

// The lookup passes 0 instead of kFindCreate, so asking about a name does not add a member to the
// owner.
bool OwnerHoldsMemberNamed(IBDispatch &owner, const std::string &name) {
  // A text never interned is no member's name, and stays out of the table.
  const int16_t id = LookupName(name.c_str());
  uint32_t handle = 0;
  return id > 0 && owner.FindMember(id, &handle, 0) != 0;
}

}  // namespace

// The name comes in as the base and goes out with a number, which is appended even when the bare
// base is free. Counting starts at 1 and takes the first gap: with Box1 and Box3 held, Box gives
// Box2.
void MakeUniqueMemberName(IBDispatch &owner, std::string &name) {
  const std::string base = name;
  // The owner's members are finite, so a free number is always found.
  for (uint32_t number = 1;; ++number) {
    name = base + std::to_string(number);
    if (!OwnerHoldsMemberNamed(owner, name)) return;
  }
}

// A name given by the caller is used as it stands, with no check against the owner's members. A
// missing or empty one, or unique set, leads to a numbered name from baseName.
int16_t NameNewObject(bool unique, IBDispatch &owner, const char *nameArgument, const char *baseName) {
  if (!unique && nameArgument && *nameArgument) return InternNameCopy(nameArgument);
  std::string name = baseName;
  MakeUniqueMemberName(owner, name);
  return InternCString(name);
}

void HoldNewObjectInOwner(ISupports *owner, ISupports *object, const char *baseName) {
  auto *bag = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
  if (!bag || !object) return;
  const int16_t id = NameNewObject(true, *bag, nullptr, baseName);
  if (auto *position = GetInterfaceAs<ICompanionPositionObject>(object, IID_CCompanionPositionObject)) {
    // The object learns its name id and gets its icon before the owner's member is created under
    // the same id.
    position->SetMemberId(id);
    position->CreateCompanionIcon(1, owner, object);
  }
  uint32_t handle = 0;
  // The id was chosen as free in this owner, so the lookup creates a new member rather than
  // finding one whose value would be overwritten.
  if (!bag->FindMember(id, &handle, kFindCreate)) return;
  ScopedCell member;
  CVar::SetObject(*member, object);
  bag->PutValue(handle, *member);
}

// Finds a member by identity: native must be the pointer the held object answers for iid, since
// the two are compared directly. The first match in enumeration order wins, and 0 means none was
// found.
int16_t HeldMemberNameId(ISupports *owner, int iid, const void *native) {
  auto *bag = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
  ISupports *enumerator = bag ? bag->NewEnumerator() : nullptr;
  auto *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  int16_t id = 0;
  for (int more = members ? members->GoFirst() : 0; more && !members->AtEnd(); members->Skip(1)) {
    ScopedCell value;
    members->GetValue(*value);
    // The tag is tested first, so values that are not objects are skipped before GetObject is
    // applied to them.
    if (value->tag != TAG_OBJECT || GetInterfaceAs<void>(CVar::GetObject(*value), iid) != native) continue;
    char name[256] = "";
    members->GetName(name, sizeof name);
    id = InternNameCopy(name);
    break;
  }
  // The members pointer comes from this enumerator and is not released separately, so it must not
  // be used after this point.
  if (enumerator) enumerator->Release();
  return id;
}

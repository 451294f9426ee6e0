// Picks a member name the owner does not have yet, asking its member table
// by name id; a text never interned cannot be any object's member.
#include "reports/engine/member_names.h"

#include <cstdint>
#include <string>

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"

namespace {

bool OwnerHasMemberNamed(IBDispatch *members, const std::string &name) {
  const int16_t id = LookupName(name.c_str());
  if (id <= 0) return false;
  uint32_t handle = 0;
  return members->FindMember(id, &handle, 0) != 0;
}

}  // namespace

std::string MakeUniqueMemberName(ISupports *owner, const std::string &base) {
  auto *members = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
  // The owner's members are finite, so a free number is always found.
  for (uint32_t number = 1;; ++number) {
    std::string name = base + std::to_string(number);
    if (!members || !OwnerHasMemberNamed(members, name)) return name;
  }
}

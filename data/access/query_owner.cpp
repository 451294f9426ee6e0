// A query or stored procedure made for an owner (a form): named in the
// owner, shown there by its companion icon and held as the owner's member.
#include <string>

#include "data/access/companion_position.h"
#include "data/access/query_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"

namespace {

// The first name of the base word and a counter from 1 that the owner has
// no member of.
int16_t UniqueOwnerMemberName(IBDispatch &owner, const char *base) {
  for (int32_t n = 1;; ++n) {
    const int16_t id = InternCString(base + std::to_string(n));
    uint32_t handle = 0;
    if (!owner.FindMember(id, &handle, 0)) return id;
  }
}

}  // namespace

ISupports *CreateQueryObject(int32_t count, ISupports *owner, const char *name, const char *sql, bool storedProc) {
  auto *query = new CXenoQuery(storedProc ? QueryKind::kStoredProc : QueryKind::kQuery);
  ISupports *face = HandOverToFace(*query, query->ScriptObject());
  query->CreateRowset(face);
  auto *bag = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
  try {
    if (bag && count >= 1) {
      const int16_t id = count == 1 || !name || !*name
                             ? UniqueOwnerMemberName(*bag, storedProc ? "storedProc" : "query")
                             : InternNameCopy(name);
      auto *position = GetInterfaceAs<ICompanionPositionObject>(face, IID_CCompanionPositionObject);
      position->SetMemberId(id);
      position->CreateCompanionIcon(1, owner, face);
      uint32_t handle = 0;
      if (bag->FindMember(id, &handle, kFindCreate)) {
        ScopedCell member;
        CVar::SetObject(*member, face);
        bag->PutValue(handle, *member);
      }
    }
    if (count > 2 && sql && *sql) {
      query->Sql(sql, 1);
      query->Active(1, 1);
    }
  } catch (...) {
    // An owner keeps what it was given; without one the object goes.
    face->Release();
    throw;
  }
  return face;
}

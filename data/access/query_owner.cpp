// A query or stored procedure made for an owner (a form): named in the
// owner, shown there by its companion icon and held as the owner's member.
#include "data/access/companion_position.h"
#include "data/access/member_naming.h"
#include "data/access/query_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"

ISupports *CreateQueryObject(int32_t count, ISupports *owner, const char *name, const char *sql, bool storedProc) {
  auto *query = new CXenoQuery(storedProc ? QueryKind::kStoredProc : QueryKind::kQuery);
  ISupports *face = HandOverToFace(*query, query->ScriptObject());
  query->CreateRowset(face);
  auto *bag = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
  try {
    if (bag && count >= 1) {
      const int16_t id = NameNewObject(count == 1, *bag, name, storedProc ? "storedProc" : "query");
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

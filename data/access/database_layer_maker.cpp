// The database layer's script objects as this floor makes them: Session
// objects, Database objects over a session's standard database and a
// database list, each answered as its script object.
#include "data/access/database_layer_maker.h"

#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "data/access/session_object.h"
#include "data/engine/database_layer_objects.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"

namespace {

class CDatabaseLayerMaker : public IDatabaseLayerObjects {
 public:
  ISupports *NewDefaultSessionObject() override { return ::NewDefaultSessionObject(); }
  ISupports *NewSessionObject(int32_t session, uint16_t flags) override { return ::NewSessionObject(session, flags); }
  ISupports *NewSessionDefaultDatabase(int32_t session) override { return ::NewSessionDefaultDatabase(session); }
  ISupports *NewDatabaseList() override { return ::NewDatabaseList(nullptr); }
  void AddToDatabaseList(ISupports *list, ISupports *database) override {
    CVar value;
    CVar::Init(value);
    CVar::SetObject(value, database);
    GetInterfaceAs<IObjectArray>(list, IID_IObjectArray)->Add(&value);
    CVar::Release(value);
  }
  void CloseDatabaseObject(ISupports *database) override {
    if (IDatabase *opened = DatabaseOf(database)) opened->Close(0);
  }
};

}  // namespace

void InstallDatabaseLayerMaker() {
  static CDatabaseLayerMaker maker;
  InstallDatabaseLayerObjects(&maker);
}

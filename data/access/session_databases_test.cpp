// Each session's standard database as a Database object, the application's
// database list that holds the default session's, and the sessions the
// session table makes itself: over the real engine, with an application
// that holds what the layer hands it, as velmo's does.
#include <gtest/gtest.h>

#include <string>

#include "data/access/database_layer_maker.h"
#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/access/session_object.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "objects/application_object.h"
#include "objects/dispatch_helpers.h"
#include "objects/member_helpers.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class SessionDatabasesTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    temp_.write("stock/items.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Axe"}}));
    ValueRuntimeTest::SetUp();
    InstallDatabaseLayerMaker();
    SetApplicationObject(&application_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    temp_.write("customer.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}}));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  void TearDown() override {
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
    InstallDatabaseLayerObjects(nullptr);
    ValueRuntimeTest::TearDown();
  }

  IObjectArray *List() { return GetInterfaceAs<IObjectArray>(application_.GetDatabases(), IID_IObjectArray); }
  int32_t ListLength() {
    CVar length;
    CVar::Init(length);
    List()->Length(length, 0);
    return length.w0.n;
  }
  static ISupports *Listed(int32_t number) {
    ISupports *element = nullptr;
    GetInterfaceAs<IInternalIndex>(ApplicationDatabases()->DatabaseList(nullptr, 0), IID_IInternalIndex)
        ->ItemAt(number, &element);
    return element;
  }
  static IDatabaseProps *Props(ISupports *database) {
    return GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps);
  }
  // Whether a table of the current session's directory opens in area 0.
  static bool CustomerOpens() {
    TableRequest request;
    if (!ParseTableOpenName("customer", request, kKoralFileType, 0, kChooseTableTitle)) return false;
    const bool opened = OpenTableInArea(request, 0, 0, -1, false) == 0;
    if (opened) CloseWorkArea(0);
    return opened;
  }
  // What a session's standard database answers as the object the session
  // holds: no name, active, its own handle, the session's entry 0.
  static void ExpectSessionsStandardDatabase(ISupports *database, const CWorkAreaContext &context, int32_t session) {
    ASSERT_NE(database, nullptr);
    IDatabaseProps *props = Props(database);
    EXPECT_STREQ(props->DatabaseName(nullptr, 0), "");
    EXPECT_EQ(props->Active(0, 0), 1);
    EXPECT_NE(props->Handle(), 0);
    EXPECT_EQ(static_cast<ENGHandle>(props->Handle()), context.databases[0]->handle);
    EXPECT_EQ(DatabaseOf(database)->IsSessionDefault(), 1);
    EXPECT_EQ(DatabaseOf(database)->SessionNumber(), session);
  }

  DatabaseLayerApplication application_;
  TempDir temp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(SessionDatabasesTest, TheApplicationsListHoldsTheDefaultSessionsStandardDatabase) {
  ASSERT_NE(application_.GetDatabases(), nullptr);
  ASSERT_EQ(ListLength(), 1);
  ExpectSessionsStandardDatabase(Listed(0), GetSessionContext(0), 0);
  EXPECT_EQ(Listed(0), GetSessionContext(0).defaultDatabase);
  int32_t number = -1;
  ISupports *found = nullptr;
  EXPECT_TRUE(GetInterfaceAs<IInternalIndex>(application_.GetDatabases(), IID_IInternalIndex)
                  ->FindByName("", &number, &found))
      << "filed under its empty name";
  EXPECT_EQ(number, 0);
  ASSERT_NE(SessionOf(application_.GetSession()), nullptr);
  EXPECT_EQ(SessionNumberOf(application_.GetSession()), 0) << "the application's session is the default one";
  // The database is the session's: scripts change none of what would
  // close it, move it or rename it.
  for (const char *member : {"active", "loginString", "session", "parent", "databaseName"}) {
    CVar value;
    CVar::Init(value);
    CVar::SetLogical(value, 0);
    EXPECT_EQ(RaisedError([&] { PutMemberByName(Listed(0), member, value); }), 282) << member;
  }
  EXPECT_EQ(Props(Listed(0))->Active(0, 0), 1);
  EXPECT_TRUE(CustomerOpens());
}

// A script that lets go of the listed object (`release`) takes it out of
// the list; the session's standard database stays open under its tables.
TEST_F(SessionDatabasesTest, ReleasingTheObjectLeavesTheSessionsStandardDatabaseOpen) {
  const ENGHandle handle = GetSessionContext(0).databases[0]->handle;
  ISupports *database = Listed(0);
  database->AddRef();
  GetIBDispatch(database)->Close();
  EXPECT_EQ(ListLength(), 0);
  EXPECT_EQ(DatabaseOf(database), nullptr) << "its script object is closed";
  EXPECT_EQ(GetSessionContext(0).databases[0]->handle, handle);
  EXPECT_TRUE(CustomerOpens());
  database->Release();
}

TEST_F(SessionDatabasesTest, AScriptSessionsStandardDatabaseComesAndGoesWithItsEngineSession) {
  ISupports *session = NewSessionObject();
  const int32_t number = SessionNumberOf(session);
  CWorkAreaContext &context = *SessionOf(session)->WorkAreaContext();
  ISupports *database = context.defaultDatabase;
  ExpectSessionsStandardDatabase(database, context, number);
  EXPECT_NE(context.databases[0]->handle, GetSessionContext(0).databases[0]->handle);
  EXPECT_EQ(ListLength(), 1) << "the list holds the default session's alone";
  EXPECT_TRUE(CustomerOpens());

  // Deactivated, the session lets go of it; activated again, it makes another.
  database->AddRef();
  EXPECT_EQ(SessionOf(session)->Active(0, 1), 0);
  EXPECT_EQ(context.defaultDatabase, nullptr);
  EXPECT_EQ(Props(database)->Active(0, 0), 0);
  EXPECT_EQ(Props(database)->Handle(), 0);
  EXPECT_EQ(DatabaseOf(database)->IsSessionDefault(), 0);
  database->Release();
  EXPECT_EQ(SessionOf(session)->Active(1, 1), 1);
  ExpectSessionsStandardDatabase(context.defaultDatabase, context, number);

  database = context.defaultDatabase;
  database->AddRef();
  session->Release();
  EXPECT_FALSE(SessionExists(number));
  EXPECT_EQ(Props(database)->Active(0, 0), 0) << "it went with the session";
  database->Release();
  EXPECT_TRUE(CustomerOpens());
}

// A session that ends closes the queries open on its databases before their
// cursors go with its engine session, and its Database objects read
// inactive; a query closed before leaves the session's list.
TEST_F(SessionDatabasesTest, EndingASessionClosesTheQueriesOpenOnIt) {
  ISupports *session = NewSessionObject();
  CWorkAreaContext &context = *SessionOf(session)->WorkAreaContext();
  ISupports *stock = NewDatabaseObject("");
  ASSERT_EQ(Props(stock)->Session(session, 1), session);
  Props(stock)->DatabaseName("stock", 1);
  ASSERT_EQ(Props(stock)->Active(1, 1), 1);
  ISupports *items = NewQueryObject("");
  ASSERT_EQ(QueryOf(items)->Database(stock, 1), stock);
  QueryOf(items)->Sql("select * from items", 1);
  ASSERT_EQ(QueryOf(items)->Active(1, 1), 1);
  const auto open = [&](ISupports *query) {
    ASSERT_EQ(QueryOf(query)->Session(session, 1), session);
    QueryOf(query)->Sql("select * from customer", 1);
    ASSERT_EQ(QueryOf(query)->Active(1, 1), 1);
  };
  ISupports *kept = NewQueryObject("");
  ISupports *closed = NewQueryObject("");
  open(kept);
  open(closed);
  EXPECT_EQ(context.databases[0]->openQueries.size(), 2u);
  EXPECT_EQ(QueryOf(closed)->Active(0, 1), 0);
  EXPECT_EQ(context.databases[0]->openQueries, std::vector<ISupports *>{QueryOf(kept)});
  closed->Release();

  EXPECT_EQ(SessionOf(session)->Active(0, 1), 0);
  for (ISupports *query : {kept, items}) {
    EXPECT_EQ(QueryOf(query)->Active(0, 0), 0) << "closed with its session";
    EXPECT_EQ(RowsetOf(QueryOf(query)->Rowset())->Handle(), 0) << "no cursor is left over";
  }
  EXPECT_EQ(Props(stock)->Active(0, 0), 0);
  EXPECT_EQ(Props(stock)->Handle(), 0);
  kept->Release();
  items->Release();
  stock->Release();
  session->Release();
  EXPECT_TRUE(CustomerOpens());
}

// Sessions the table makes keep their own SET state and close when the
// system switches away from them, or when closed while they are current.
TEST_F(SessionDatabasesTest, CreateSessionMakesATransientSessionTheTableHolds) {
  struct Case {
    bool frameFlag;
    uint16_t flags;
    bool closeWhileCurrent;
  };
  for (const Case c : {Case{true, 10, false}, Case{false, 8, false}, Case{true, 10, true}}) {
    SCOPED_TRACE(c.flags);
    const int32_t number = GetFreeSessionNumber();
    CreateSession(number, c.frameFlag);
    ASSERT_TRUE(SessionExists(number));
    const CWorkAreaContext &context = GetSessionContext(number);
    EXPECT_EQ(CurrentSession(), number);
    EXPECT_EQ(context.flags, c.flags);
    EXPECT_EQ(GetCurrentSessionFlag1(), c.frameFlag);
    EXPECT_EQ(context.keepValue, 0);
    EXPECT_NE(context.engineSession, 0u);
    EXPECT_EQ(SessionNumberOf(context.sessionObject), number);
    ExpectSessionsStandardDatabase(context.defaultDatabase, context, number);
    EXPECT_TRUE(CustomerOpens());
    if (c.closeWhileCurrent)
      CloseSession(number);
    else
      SwitchSession(0);
    EXPECT_FALSE(SessionExists(number));
    EXPECT_EQ(CurrentSession(), 0);
  }
}

// An entry's object is counted while the entry holds it; entry 0's is the
// application's and an empty entry holds none.
TEST_F(SessionDatabasesTest, TheSessionTableHoldsTheObjectStoredInAnEntry) {
  class Counted : public CSupports {
   public:
    void *GetInterface(int) override { return nullptr; }
    int32_t Count() {
      AddRef();
      return Release();
    }
  };
  auto *object = new Counted;
  ISupports *session = NewSessionObject();
  const int32_t number = SessionNumberOf(session);
  EXPECT_FALSE(SetSessionObject(0, object));
  EXPECT_FALSE(SetSessionObject(number + 1, object));
  EXPECT_EQ(object->Count(), 1);
  EXPECT_TRUE(SetSessionObject(number, object));
  EXPECT_EQ(object->Count(), 2);
  EXPECT_TRUE(SetSessionObject(number, nullptr));
  EXPECT_EQ(object->Count(), 1);
  EXPECT_TRUE(SetSessionObject(number, object));
  session->Release();
  EXPECT_EQ(object->Count(), 1) << "the closed entry let go of it";
  object->Release();
}

// A stop takes both objects back from the application and closes what the
// list held; a new start makes new ones. Nothing is left behind (the leak
// check of the sanitized build), also by a session that lived across it.
TEST_F(SessionDatabasesTest, ARestartedLayerMakesNewObjectsAndLeavesNothingBehind) {
  ISupports *session = NewSessionObject();
  SwitchSession(0);
  ISupports *old = Listed(0);
  old->AddRef();
  StopTestDatabaseLayer(previous_);
  EXPECT_EQ(application_.GetDatabases(), nullptr);
  EXPECT_EQ(application_.GetSession(), nullptr);
  EXPECT_EQ(DatabaseOf(old), nullptr) << "the list closed what it held";
  previous_ = StartTestDatabaseLayer();
  SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  ASSERT_EQ(ListLength(), 1);
  EXPECT_NE(Listed(0), old);
  ExpectSessionsStandardDatabase(Listed(0), GetSessionContext(0), 0);
  EXPECT_TRUE(CustomerOpens());
  old->Release();
  session->Release();
}

}  // namespace

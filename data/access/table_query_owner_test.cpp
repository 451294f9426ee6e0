// A form's query over a chosen table, over the real engine with a fixture
// table in the session's directory and an alias of a fixture configuration:
// what the form holds afterwards, what the query reads, and that a refused
// reference leaves the form as it was.
#include "data/access/table_query_owner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/companion_position.h"
#include "data/access/database_layer_maker.h"
#include "data/access/database_object.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "objects/application_object.h"
#include "objects/child_objects.h"
#include "objects/dispatch_bag.h"
#include "objects/method_arguments.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Records the icons asked for instead of placing controls.
class RecordingIconMaker : public ICompanionIconMaker {
 public:
  // An icon exists for an object once MakeCompanionIcon has recorded it. Objects are compared by
  // address and stay in the list even after they leave the owner.
  bool HasCompanionIcon(ISupports *, ISupports *object) override {
    for (ISupports *shown : icons)
      if (shown == object) return true;
    return false;
  }
  void MakeCompanionIcon(ISupports *, ISupports *object, int32_t) override { icons.push_back(object); }
  std::vector<ISupports *> icons;
};

CMethodArguments NoQueryArguments() {
  va_list list{};
  return CMethodArguments(0, list);
}

class TableQueryOwnerTest : public ValueRuntimeTest {
 protected:
  // The order matters: the configuration and tables are on disk before the base set-up and the
  // engine start, and the session directory is set only once the engine is confirmed to be
  // running.
  void SetUp() override {
    // STOCK points at a folder filled just below, while GONE points at one this fixture never
    // creates, so that alias is configured but has no directory behind it.
    temp_.write("velmora-engine.cfg", "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) +
                                          "\\stock\n[DATABASES\\GONE\\INFO]\nTYPE=STANDARD\nPATH=" +
                                          WindowsName(temp_.path()) + "\\nowhere\n");
    temp_.write("stock/items.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Axe"}, {"Saw"}, {"Vice"}}));
    temp_.write("customer.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
    // The blank in this name makes the quoting of the table name in the SELECT matter.
    temp_.write("two words.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Cy"}}));
    temp_.write("named.sql", "select * from customer where name = 'Bob'");
    ValueRuntimeTest::SetUp();
    InstallDatabaseLayerMaker();
    SetApplicationObject(&application_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    // Bare names such as "customer.dbf" carry no path, so they are found through this directory.
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    previousMaker_ = SetCompanionIconMaker(&icons_);
    owner_ = new CBDispatchBag;
  }
  void TearDown() override {
    // The owner goes first, while the icon maker, the database layer and the application its
    // queries and databases were made under are still installed.
    owner_->Release();
    SetCompanionIconMaker(previousMaker_);
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
    InstallDatabaseLayerObjects(nullptr);
    ValueRuntimeTest::TearDown();
  }
  // The owner's member of that name, null when it has none.
  ISupports *Member(const char *name) {
    // Looks the name up, reads the member into a cell and takes the object out of it. A member
    // that holds something other than an object also gives null.
    uint32_t handle = 0;
    if (!owner_->FindMember(InternNameCopy(name), &handle, 0)) return nullptr;
    CVar cell;
    CVar::Init(cell);
    owner_->GetValue(handle, cell);
    ISupports *object = cell.tag == TAG_OBJECT ? CVar::GetObject(cell) : nullptr;
    // The cell is released before the return, so the caller gets a pointer without a reference of
    // its own, good for comparing while the owner holds the object.
    CVar::Release(cell);
    return object;
  }
  size_t Held(const char *className) { return CollectChildObjectsByClass(owner_, className).size(); }

  TempDir temp_;
  // Declared after temp_ because its initialiser reads temp_.path(), and members are initialised
  // in the order of their declaration.
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  DatabaseLayerApplication application_;
  IDatabaseLayerServices *previous_ = nullptr;
  RecordingIconMaker icons_;
  ICompanionIconMaker *previousMaker_ = nullptr;
  CBDispatchBag *owner_ = nullptr;
};

TEST_F(TableQueryOwnerTest, EachKindOfReferenceGivesAQueryTheOwnerHolds) {
  struct Case {
    std::string reference;
    const char *member;
    int32_t rows;
    const char *database;  // the query's database member, "" for none
  } cases[] = {
      {"customer.dbf", "query1", 2, ""},
      {WindowsName(temp_.path()) + "\\two words.dbf", "query2", 1, ""},
      {WindowsName(temp_.path()) + "\\named.sql", "query3", 1, ""},
      {":STOCK:items", "query4", 3, "database1"},
      {":stock:items.dbf", "query5", 3, "database1"},
  };
  // The cases share one owner, so the order counts: the expected names run from "query1" to
  // "query5", and only the fourth case finds no database and makes "database1".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reference);
    ISupports *query = nullptr, *rowset = nullptr;
    AddTableQueryToOwner(owner_, c.reference, query, rowset);
    ASSERT_NE(query, nullptr);
    ASSERT_NE(rowset, nullptr);
    EXPECT_EQ(Member(c.member), query);
    EXPECT_EQ(QueryOf(query)->Rowset(), rowset);
    EXPECT_EQ(RowsetOf(rowset)->Count(NoQueryArguments()), c.rows);
    auto *props = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
    if (*c.database) EXPECT_EQ(props->Database(nullptr, 0), Member(c.database)) << "the alias's database serves it";
    // Gives back the caller's reference; the counts after the loop therefore rest on what the
    // owner itself holds.
    query->Release();
  }
  EXPECT_EQ(Held("Database"), 1u) << "the second reference to the alias found the database held";
  EXPECT_EQ(Held("Query"), 5u);
  // Five queries and the one database make six icons.
  EXPECT_EQ(icons_.icons.size(), 6u) << "each new data object is shown";

  ClearOwnerDataObjects(owner_, "stock");
  EXPECT_EQ(Held("Query"), 0u);
  EXPECT_NE(Member("database1"), nullptr) << "the database of that name stays";
  ClearOwnerDataObjects(owner_, "");
  EXPECT_EQ(Held("Database"), 0u);
}

// The references fail at different stages. The first two have no usable database, "missing.dbf"
// fails with none involved, and ":STOCK:missing" fails after its database was opened and held, so
// that member has to be taken out again too.
TEST_F(TableQueryOwnerTest, ARefusedReferenceLeavesTheOwnerAsItWas) {
  for (const char *reference : {":GONE:items", ":NOALIAS:items", "missing.dbf", ":STOCK:missing"}) {
    SCOPED_TRACE(reference);
    // Both start as non-null dummies, so the null checks below prove that the call clears them
    // even when it raises.
    ISupports *query = reinterpret_cast<ISupports *>(1), *rowset = reinterpret_cast<ISupports *>(1);
    EXPECT_NE(RaisedError([&] { AddTableQueryToOwner(owner_, reference, query, rowset); }), 0);
    EXPECT_EQ(query, nullptr);
    EXPECT_EQ(rowset, nullptr);
    EXPECT_EQ(Held("Query"), 0u);
    EXPECT_EQ(Held("Database"), 0u);
    EXPECT_EQ(Member("query1"), nullptr);
  }
}

// A database needs a leading colon and a second one with at least one character between them.
// "::items" has nothing between its colons, and "C:\\data\\items.dbf" does not start with one, so
// both stay whole.
TEST(TableQueryReferenceTest, OnlyColonDatabaseColonTableNamesADatabase) {
  struct Case {
    const char *reference, *database, *table;
  } cases[] = {
      {":stock:items", "stock", "items"},
      {":stock:", "stock", ""},
      {"items.dbf", "", "items.dbf"},
      {"::items", "", "::items"},
      {":nocolon", "", ":nocolon"},
      {"C:\\data\\items.dbf", "", "C:\\data\\items.dbf"},
  };
  for (const Case &c : cases) {
    const TableQueryReference parts = SplitTableQueryReference(c.reference);
    EXPECT_EQ(parts.database, c.database) << c.reference;
    EXPECT_EQ(parts.table, c.table) << c.reference;
  }
}

}  // namespace

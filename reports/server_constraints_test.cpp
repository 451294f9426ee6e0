// The constraints of PostgreSQL tables listed through a Database's
// constraint interface, on the tests' private cluster: keys over several
// fields in one description, referential links with their cascades, CHECK
// and DEFAULT clauses, required fields, and table names that stay names.
#include <gtest/gtest.h>

#include "data/access/database_constraints.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/engine_results.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "reports/pg_database_fixture.h"
#include "foundation/runtime_error.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// An error word an earlier failure left behind.
constexpr int kStaleErrorWord = 999;

class ServerConstraintsTest : public PgDatabaseTest {
 protected:
  std::string Schema() const override {
    return "DROP TABLE IF EXISTS lines, orders CASCADE;"
           "CREATE TABLE orders (region char(2), num int, placed date DEFAULT current_date,"
           " PRIMARY KEY (region, num), qty int NOT NULL CHECK (qty > 0), code varchar(8) UNIQUE);"
           "CREATE TABLE lines (region char(2), num int, item int,"
           " FOREIGN KEY (region, num) REFERENCES orders ON DELETE CASCADE);";
  }
  void SetUp() override {
    PgDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    constraints_ = static_cast<IConstraint *>(database_->GetInterface(IID_IConstraint));
    ASSERT_NE(constraints_, nullptr);
  }
  void TearDown() override {
    if (constraints_) constraints_->EndConstraints();
    PgDatabaseTest::TearDown();
  }

  // "kind name table [fields] second flags" for every description.
  std::vector<std::string> List(int32_t kinds, const std::string &table) {
    std::vector<std::string> lines;
    CConstraintInfo info;
    for (bool more = constraints_->BeginConstraints(kinds, info, table); more; more = constraints_->NextConstraint(info)) {
      std::string fields;
      for (const std::string &name : info.fields) fields += (fields.empty() ? "" : ",") + name;
      lines.push_back(std::to_string(info.kind) + " " + info.name + " " + info.table + " [" + fields +
                      "] " + info.detail + " " + std::to_string(info.flags));
    }
    return lines;
  }

  IConstraint *constraints_ = nullptr;
};

TEST_F(ServerConstraintsTest, EveryKindOfATableIsListedInTheVisitingOrder) {
  EXPECT_EQ(List(63, "orders"), (std::vector<std::string>{
                                    "1 orders_pkey orders [region,num] orders 0",
                                    "8 orders_qty_check orders [qty] (qty > 0) 0",
                                    "16 orders_region_not_null orders [region]  0",
                                    "16 orders_num_not_null orders [num]  0",
                                    "16 orders_qty_not_null orders [qty]  0",
                                    "32 orders_placed_default orders [placed] CURRENT_DATE 0",
                                    "2 orders_code_key orders [code]  0",
                                }));
  EXPECT_EQ(List(kConstraintLink, ""),
            (std::vector<std::string>{"4 lines_region_num_fkey lines [region,region,num,num] orders 2"}))
      << "a link's fields pair with the linked ones; deletes cascade";
}

TEST_F(ServerConstraintsTest, MasksWithoutKindsAndNamesThatAreNoTablesListNothing) {
  EXPECT_TRUE(List(0, "orders").empty());
  EXPECT_TRUE(List(64 | 128, "").empty());
  EXPECT_TRUE(List(63, "nosuch").empty());
  // The name is a value of the statement, never a part of it.
  EXPECT_TRUE(List(63, "orders') OR ('a' = 'a").empty());
  EXPECT_EQ(List(kConstraintPrimaryKey, "ORDERS").size(), 1u) << "names compare without case";
}

// The table layer asks through the same lists: a server table in a work
// area finds its primary key and its constraints of each kind, and drops
// the key by the constraint's name.
TEST_F(ServerConstraintsTest, AServerTablesDriverFindsAndDropsItsPrimaryKey) {
  PgCluster::Get().Sql("DROP TABLE IF EXISTS keyed; CREATE TABLE keyed (id int PRIMARY KEY, name text);");
  RunCases({{"use :shop:keyed", ""}, {"use :shop:orders in 2", ""}});
  CMerlaDriver &keyed = GetAreaTableDriver(0), &orders = GetAreaTableDriver(1);
  std::vector<std::string> names;
  std::vector<CVar> references;
  EXPECT_TRUE(orders.GetPrimaryKeyFields(names, references));
  EXPECT_EQ(names, (std::vector<std::string>{"region", "num"}));
  EXPECT_EQ(references.size(), 2u);
  for (CVar &reference : references) CVar::Release(reference);
  struct {
    uint32_t kind;
    bool has;
  } kinds[] = {{1, true}, {2, true}, {4, false}, {8, true}, {16, true}, {32, true}};
  for (const auto &k : kinds) EXPECT_EQ(orders.HasConstraint(k.kind), k.has) << k.kind;
  EXPECT_FALSE(keyed.HasConstraint(8));

  EXPECT_TRUE(keyed.DropPrimaryKey());
  EXPECT_FALSE(keyed.HasConstraint(kConstraintPrimary));
  EXPECT_TRUE(List(kConstraintPrimaryKey, "keyed").empty());
  EXPECT_FALSE(keyed.DropPrimaryKey()) << "no key is left to drop";
  const int refusal = PendingRuntimeError().number;
  EXPECT_NE(refusal, 0);
  SetErrorWord(kStaleErrorWord);
  EXPECT_EQ(RaisedError([&] { keyed.DeleteTags({}); }), refusal) << "the refusal is raised, not an older error";
  names.clear();
  references.clear();
  EXPECT_FALSE(keyed.GetPrimaryKeyFields(names, references)) << "the table was described afresh";
  EXPECT_TRUE(keyed.AddPrimaryKey({"id"}));
  EXPECT_TRUE(keyed.GetPrimaryKeyFields(names, references));
  EXPECT_EQ(names, std::vector<std::string>{"id"});
  for (CVar &reference : references) CVar::Release(reference);
}

// Servers of types 3 and 4 take the table into the default mode around the
// key statement and reopen it afterwards, whether the statement succeeded
// or not; the alias's database reports those types here. (Type 3 reads its
// catalogue in another form, so its key is looked at on the server.)
TEST_F(ServerConstraintsTest, ServersOfTypesThreeAndFourReopenTheTableAroundTheKeyStatement) {
  PgCluster::Get().Sql("DROP TABLE IF EXISTS plain; CREATE TABLE plain (id int, name text);"
                       "INSERT INTO plain VALUES (1, 'one'), (2, 'two');");
  auto keys = [] {
    return PgCluster::Get().Sql("SELECT count(*) FROM pg_constraint WHERE conrelid = 'plain'::regclass AND contype = 'p'");
  };
  SessionDatabase &shop = *CurrentContext().databasesByName.at("SHOP");
  const int32_t ownType = shop.serverType;
  for (const int32_t type : {3, 4}) {
    SCOPED_TRACE(type);
    RunCases({{"use :shop:plain exclusive", ""}, {"skip", ""}});
    CMerlaDriver &plain = GetAreaTableDriver(0);
    const bool keylessReadOnly = plain.IsReadOnly();
    shop.serverType = type;
    EXPECT_TRUE(plain.AddPrimaryKey({"id"}));
    EXPECT_TRUE(plain.IsOpen());
    EXPECT_FALSE(plain.IsReadOnly()) << "read-only only for want of a key: " << keylessReadOnly;
    EXPECT_EQ(keys(), std::vector<std::string>{"1"});
    EXPECT_EQ(Run("? name"), "one\n") << "reopened at its first record";

    RunCases({{"skip", ""}});
    EXPECT_FALSE(plain.AddPrimaryKey({"nosuch"}));
    EXPECT_NE(PendingRuntimeError().number, 0) << "the server's refusal is the answer";
    PendingRuntimeError() = PendingError{};
    EXPECT_TRUE(plain.IsOpen());
    EXPECT_EQ(Run("? name"), "one\n") << "reopened after a refused statement too";

    if (type == 4) {
      EXPECT_TRUE(plain.DropPrimaryKey());
      EXPECT_EQ(PendingRuntimeError().number, 0);
      EXPECT_TRUE(plain.IsOpen());
    } else {
      PgCluster::Get().Sql("ALTER TABLE plain DROP CONSTRAINT plain_pkey");
    }
    EXPECT_EQ(keys(), std::vector<std::string>{"0"});
    shop.serverType = ownType;
    RunCases({{"use", ""}});
  }
  // A table the script opened read-only gets that use back after the
  // statement, which it needed the default mode for.
  RunCases({{"use :shop:plain noupdate", ""}});
  shop.serverType = 4;
  CMerlaDriver &readOnly = GetAreaTableDriver(0);
  EXPECT_TRUE(readOnly.AddPrimaryKey({"id"}));
  EXPECT_TRUE(readOnly.IsReadOnly());
  EXPECT_TRUE(readOnly.DropPrimaryKey());
  EXPECT_TRUE(readOnly.IsReadOnly());
  shop.serverType = ownType;
  RunCases({{"use", ""}});
  // Other servers leave the table as it is when the statement is refused.
  RunCases({{"use :shop:plain", ""}, {"skip", ""}});
  EXPECT_FALSE(GetAreaTableDriver(0).AddPrimaryKey({"nosuch"}));
  PendingRuntimeError() = PendingError{};
  EXPECT_EQ(Run("? name"), "two\n");
}

}  // namespace

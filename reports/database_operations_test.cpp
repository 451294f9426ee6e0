// A Database's whole-table operations and transactions as scripts use them,
// on a folder of tables named by an alias: packing, re-indexing and making
// indexes through a table opened alone, copies that replace a table only
// when asked, nested transactions whose rollback the open work areas see,
// Paradox table passwords, statements run on the database, and what a
// closed database answers.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

#include "data/access/database_object.h"
#include "data/access/rowset_interfaces.h"
#include "data/access/xeno_table.h"
#include "data/engine/engine_calls.h"
#include "data/engine/table_names.h"
#include "foundation/interface_ids.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

class DatabaseOperationsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    // Level 5 (a language driver in the header): it can hold tags.
    std::string items =
        KoralTableBytes(peopleFields, {{"Axe", "CA", "   3"}, {"Saw", "NY", "   5"}, {"Hoe", "CA", "   7"}});
    items[29] = 0x01;
    temp_.write("stock/items.dbf", items);
    TableScriptTest::SetUp();
    RunCases({{"d = new Database(\"stock\")", ""}});
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(DatabaseOperationsTest, PackAndReindexWorkOnTheTableAlone) {
  RunCases({
      {"use :stock:items exclusive", ""},
      {"index on name tag nm", ""},
      {"go 2", ""},
      {"delete", ""},
      {"use", ""},
      {"? d.packTable(\"items.dbf\")", "true\n"},
      {"use :stock:items order tag nm", ""},
      {"? reccount() + \" \" + name", "2 Axe\n"},
      {"skip; ? name", "Hoe\n"},
      {"use", ""},
      {"? d.reindex(\"items.dbf\")", "true\n"},
      {"? d.dropIndex(\"items.dbf\", \"nm\")", "true\n"},
      {"use :stock:items order tag nm", Error(53, "nm")},
      // Whole-table work needs the table alone.
      {"use :stock:items", ""},
      {"d.packTable(\"items.dbf\")", Error(108, (temp_.path() + "/stock/items.dbf:  It is open in this program (another work area or cursor has it)").c_str())},
      {"use", ""},
      {"d.packTable(\"nosuch.dbf\")", "! Database engine error:  File not found."},
  });
}

// A key is made from the fields of its own table, even while the selected
// work area holds a table of the same name from another database, with
// other fields.
TEST_F(DatabaseOperationsTest, AKeyIsMadeFromItsOwnTablesFields) {
  std::string parts = KoralTableBytes(peopleFields, {{"Axe", "CA", "   3"}, {"Saw", "NY", "   5"}});
  parts[29] = 0x01;
  temp_.write("parts.dbf", parts);
  temp_.write("stock/parts.dbf", KoralTableBytes({{"CODE", 'C', 4, 0}, {"NAME", 'C', 10, 0}}, {{"X1", "Hoe"}}));
  RunCases({
      {"use parts exclusive", ""},
      {"index on upper(name) tag un", ""},
      // Opened again: the table opens its tag before it has its full name.
      {"use parts order tag un", ""},
      {"use :stock:parts in 2 alias sp", ""},
      {"select sp", ""},
      {"replace parts->name with \"Zed\"", ""},
      {"select parts", ""},
      {"seek \"ZED\"; ? found() + \" \" + recno()", "true 1\n"},
      {"seek \"SAW\"; ? found() + \" \" + recno()", "true 2\n"},
  });
}

// An index made from an Index or DbfIndex object, or from a name and a
// field list, orders the table after; one of the same name is replaced
// only when the script says so.
TEST_F(DatabaseOperationsTest, IndexesAreMadeFromDefinitions) {
  RunCases({
      {"i = new Index(); i.indexName = \"byname\"; i.fields = \"NAME\"", ""},
      {"? d.createIndex(\"items.dbf\", i)", "true\n"},
      {"x = new DbfIndex(); x.indexName = \"bystate\"; x.expression = \"STATE\"; x.descending = true", ""},
      {"? d.createIndex(\"items.dbf\", x)", "true\n"},
      {"? d.createIndex(\"items.dbf\", \"byage\", \"AGE\")", "true\n"},
      {"use :stock:items order tag byname; ? name", "Axe\n"},
      {"set order to tag bystate; go top; ? name", "Saw\n"},
      {"set order to tag byage; go bottom; ? name", "Hoe\n"},
      {"use", ""},
      {"d.createIndex(\"items.dbf\", i)", "! Database engine error:  Index already exists."},
      {"i.fields = \"STATE\"; ? d.createIndex(\"items.dbf\", i, true)", "true\n"},
      {"use :stock:items order tag byname; go bottom; ? name", "Saw\n"},
      {"use", ""},
      {"d.createIndex(\"items.dbf\")", Error(58, "2")},
      {"d.createIndex(\"items.dbf\", 5)", Error(163)},
      {"d.createIndex(\"items.dbf\", \"n\", 5)", Error(163)},
      {"d.createIndex(\"items.dbf\", d)", Error(163)},
  });
}

// Key expressions beyond a field name are the host's to evaluate while the
// table is opened alone: they make tags through createIndex, and a table
// whose production index holds them still opens alone for a definition, a
// pack, a re-index and a copy, with its keys kept right.
TEST_F(DatabaseOperationsTest, ExpressionTagsAreMadeAndKeptByTheTableAlone) {
  RunCases({
      {"x = new DbfIndex(); x.indexName = \"stnm\"; x.expression = \"upper(state)+upper(name)\"", ""},
      {"? d.createIndex(\"items.dbf\", x)", "true\n"},
      {"? d.createIndex(\"items.dbf\", \"ages\", \"AGE\")", "true\n"},
      {"y = new DbfIndex(); y.indexName = \"older\"; y.expression = \"100 - age\"", ""},
      {"? d.createIndex(\"items.dbf\", y)", "true\n"},
      {"use :stock:items order tag stnm; ? name", "Axe\n"},
      {"skip; ? name", "Hoe\n"},
      {"seek \"NYSAW\"; ? found()", "true\n"},
      {"set order to tag older; go top; ? name", "Hoe\n"},
      {"go 1; delete; use", ""},
      {"t = new TableDef(); t.database = d; t.tableName = \"items.dbf\"", ""},
      {"? t.indexes.length + \" \" + t.indexes[\"stnm\"].expression", "3 upper(state)+upper(name)\n"},
      {"t = null", ""},
      {"? d.packTable(\"items.dbf\")", "true\n"},
      {"? d.reindex(\"items.dbf\")", "true\n"},
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\")", "true\n"},
      {"use :stock:copy order tag stnm; ? reccount() + \" \" + name", "2 Hoe\n"},
      {"seek \"NYSAW\"; ? recno()", "         1\n"},
      {"set order to tag older; go bottom; ? name", "Saw\n"},
      {"use", ""},
      {"? d.dropIndex(\"items.dbf\", \"older\")", "true\n"},
      {"use :stock:items order tag older", Error(53, "older")},
  });
}

// A keyed Paradox table takes secondary indexes from definitions too (a
// script has no way to key one: the key is made here as the table
// designer would); a DBF expression is refused.
TEST_F(DatabaseOperationsTest, AParadoxTableTakesIndexesFromDefinitions) {
  RunCases({{"use :stock:items; copy to :stock:parts.db; use", ""}});
  {
    HeldTable table = OpenTableAlone(DatabaseOf(Object("d"))->Record(), "parts.db", "PARADOX", 1, false);
    ASSERT_TRUE(GetInterfaceAs<IPrimaryKey>(table.get(), IID_IPrimaryKey)->CreateKey({"NAME"}));
  }
  RunCases({
      {"i = new Index(); i.indexName = \"st\"; i.fields = \"STATE;NAME\"", ""},
      {"? d.createIndex(\"parts.db\", i) + \" \" + d.createIndex(\"parts.db\", \"x\", \"AGE\")", "true true\n"},
      {"q = new Query(); q.database = d; q.sql = \"select * from parts.db\"; q.active = true", ""},
      {"r = q.rowset; r.indexName = \"st\"; r.last(); ? r.fields[\"name\"].value", "Saw\n"},
      // A single field's index goes by the field's name.
      {"r.indexName = \"age\"; r.first(); ? r.indexName + \" \" + r.fields[\"name\"].value", "AGE Axe\n"},
      {"q.active = false", ""},
      {"x = new DbfIndex(); x.indexName = \"e\"; x.expression = \"NAME\"", ""},
      {"d.createIndex(\"parts.db\", x)", Error(236)},
      {"t = new TableDef(); t.database = d; t.tableName = \"parts.db\"", ""},
      {"? t.primaryKey + \" \" + t.indexes.length + \" \" + t.indexes[\"st\"].indexName", "NAME 2 st\n"},
      // The unique mark comes from the table's own description of each index.
      {"t = null; u = new Index(); u.indexName = \"nm\"; u.fields = \"NAME\"; u.unique = true", ""},
      {"? d.createIndex(\"parts.db\", u)", "true\n"},
      {"t = new TableDef(); t.database = d; t.tableName = \"parts.db\"", ""},
      {"? t.indexes.length + \" \" + t.indexes[\"NAME\"].unique + \" \" + t.indexes[\"st\"].unique", "3 true false\n"},
  });
}

// What the table security dialogs use: a password set on a Paradox table
// shuts it to a session without that password, also for the Database's
// own operations; the session's password opens it; an empty password
// takes the protection off. A claim holds the table until it is released.
TEST_F(DatabaseOperationsTest, AParadoxPasswordShutsTheTableUntilTheSessionHasIt) {
  RunCases({{"use :stock:items; copy to :stock:parts.db; use", ""}});
  auto *security = GetInterfaceAs<ISecurity>(Object("d"), IID_ISecurity);
  IDatabase *database = DatabaseOf(Object("d"));
  ASSERT_NE(security, nullptr);
  const auto check = [&] {
    TablePasswordCheck found;
    EXPECT_TRUE(security->CheckTablePassword("parts.db", found));
    return std::to_string(found.opened) + std::to_string(found.protectedTable) + std::to_string(found.accessGranted);
  };
  EXPECT_EQ(check(), "101");
  EXPECT_TRUE(security->SetTablePassword("parts.db", "Secret"));
  EXPECT_EQ(check(), "010");
  RunCases({{"d.packTable(\"parts.db\")", "! Database engine error:  A password is required to open the table:  The "
                                          "table's password is not in the session's list"}});
  ASSERT_EQ(EngineAddPasswordCurrentSession("Secret"), 0);
  EXPECT_EQ(check(), "111");
  RunCases({{"? d.packTable(\"parts.db\")", "true\n"}});
  EXPECT_TRUE(database->ClaimParadoxTable("parts.db"));
  EXPECT_EQ(database->ReleaseParadoxTable("parts.db"), 0);
  EXPECT_NE(database->ReleaseParadoxTable("parts.db"), 0) << "released once only";
  EXPECT_TRUE(security->SetTablePassword("parts.db", ""));
  ASSERT_EQ(EngineRemovePasswordFromCurrentSession("Secret"), 0);
  EXPECT_EQ(check(), "101");
}

TEST_F(DatabaseOperationsTest, ACopyReplacesATableOnlyWhenAsked) {
  RunCases({
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\")", "true\n"},
      {"d.copyTable(\"items.dbf\", \"copy.dbf\")", "! Database engine error:  Table already exists."},
      {"use :stock:copy; delete all; use; ? d.packTable(\"copy.dbf\")", "true\n"},
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\", true)", "true\n"},
      {"use :stock:copy", ""},
      {"? reccount()", "         3\n"},
  });
}

// The Database's statement operation runs one statement on it: executeSQL
// changes a table (a parameter marker in its text is refused, not bound to
// nothing); with an answer request the answer is saved into a table of the
// database's own folder.
TEST_F(DatabaseOperationsTest, TheStatementOperationChangesATableOrSavesTheAnswer) {
  RunCases({
      {"? d.executeSQL(\"update items set age = 4 where name = 'Saw'\")", "true\n"},
      {"use :stock:items; go 2; ? age; use", "         4\n"},
      // A marker has no value to take: nobody can fill the statement's params.
      {"d.executeSQL(\"update items set age = :n\")", Error(378, "n")},
      {"use :stock:items; go 2; ? age; use", "         4\n"},
  });
  IDatabase *database = DatabaseOf(Object("d"));
  ASSERT_NE(database, nullptr);
  TableRequest request;
  request.tableName = "ca";
  request.database = database->Record().get();
  EXPECT_EQ(database->RunStatement("select name from items where state = 'CA' order by name", &request, 0, -1),
            nullptr);
  RunCases({{"use :stock:ca; ? reccount(); ? name; use", "         2\nAxe\n"}});
}

TEST_F(DatabaseOperationsTest, AClosedDatabaseReportsFailure) {
  RunCases({
      {"c = new Database()", ""},
      {"? c.packTable(\"items.dbf\") + \" \" + c.reindex(\"items.dbf\") + \" \" + c.emptyTable(\"items.dbf\")",
       "false false false\n"},
      {"? c.dropIndex(\"items.dbf\", \"nm\") + \" \" + c.tableExists(\"items.dbf\")", "false false\n"},
      {"? c.createIndex(\"items.dbf\", \"nm\", \"NAME\")", "false\n"},
      {"? c.commit() + \" \" + c.rollback()", "false false\n"},
  });
}

TEST_F(DatabaseOperationsTest, NestedTransactionsEndInnermostFirst) {
  RunCases({
      {"? d.commit() + \" \" + d.rollback()", "false false\n"},
      {"use :stock:items", ""},
      {"? d.beginTrans()", "true\n"},
      {"replace name with \"Adze\"", ""},
      {"? d.beginTrans()", "true\n"},
      {"replace name with \"Awl\"", ""},
      // The inner level goes back; the buffer shows the table again.
      {"? d.rollback() + \" \" + name", "true Adze\n"},
      {"? d.commit() + \" \" + d.commit()", "true false\n"},
      {"use; use :stock:items; ? name", "Adze\n"},
      {"d.beginTrans(); replace name with \"Pick\"; ? d.rollback() + \" \" + name", "true Adze\n"},
  });
}

TEST_F(DatabaseOperationsTest, AnEleventhLevelIsRefused) {
  RunCases({
      {"for (i = 0; i < 10; i++) d.beginTrans()", ""},
      {"d.beginTrans()", Error(234, "beginTrans")},
      {"n = 0; while (d.commit()) n++; ? n", "        10\n"},
      {"d.isolationLevel = 7; d.beginTrans()", Error(192)},
  });
}

// The list a designer shows: every table of the folder once, with its
// date, and only the default type's tables when asked.
// Closing a database closes the work areas of its tables, and only those.
TEST_F(DatabaseOperationsTest, ClosingADatabaseClosesTheAreasOfItsTables) {
  RunCases({
      {"use :stock:items; use people in 2", ""},
      {"d.active = false", ""},
      {"? used() + \" \" + used(2)", "false true\n"},
  });
}

TEST_F(DatabaseOperationsTest, TheTableListNamesTheFoldersTables) {
  temp_.write("stock/notes.txt", "a text table\n");
  RunCases({{"d.copyTable(\"items.dbf\", \"Parts.dbf\")", ""}});
  CVar cell;
  CVar::Init(cell);
  ASSERT_TRUE(EvaluateExpressionText("d", cell));
  IEnumTableList *list = GetInterfaceAs<IEnumTableList>(CVar::GetObject(cell), IID_IEnumTableList);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  TableListEntry entry;
  for (bool more = list->BeginTableList(4, entry); more; more = list->NextTable(entry)) {
    names.push_back(entry.name);
    EXPECT_NE(entry.date, 0x7FFFFFFF) << entry.name;
    EXPECT_EQ(entry.extended, 3) << "the record count of " << entry.name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"items.dbf", "parts.dbf"}));
  EXPECT_TRUE(list->BeginTableList(1, entry));
  EXPECT_EQ(entry.extended, 0);
  CVar::Release(cell);
}

// Queries of a Database that caches updates keep their changes in the
// engine until the database applies them, every query's in one
// transaction, or abandons them: the server's table holds only what was
// applied.
class CachedUpdatesTest : public TableScriptTest {
 protected:
  void SetUp() override {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((temp_.path() + "/shop.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE parts (code VARCHAR(8) PRIMARY KEY, name VARCHAR(20));"
                 "INSERT INTO parts VALUES ('a', 'Axe'), ('s', 'Saw');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n");
    TableScriptTest::SetUp();
  }

  // The table as another program reads it: "code name" pairs.
  std::string Stored() {
    sqlite3 *db = nullptr;
    std::string rows;
    sqlite3_open((temp_.path() + "/shop.sqlite").c_str(), &db);
    sqlite3_exec(
        db, "SELECT code || ' ' || name FROM parts ORDER BY code",
        [](void *out, int, char **values, char **) {
          *static_cast<std::string *>(out) += std::string(values[0]) + "|";
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  ScopedEnv environment_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(CachedUpdatesTest, ChangesReachTheTableOnlyWhenApplied) {
  RunCases({
      {"d = new Database(\"shop\"); ? d.applyUpdates()", "false\n"},
      {"d.cacheUpdates = true; ? d.applyUpdates()", "false\n"},
      {"q = new Query(); q.database = d; q.sql = \"select * from parts\"; q.active = true; r = q.rowset", ""},
      {"r.fields[\"name\"].value = \"Adze\"; r.save(); ? r.fields[\"name\"].value", "Adze\n"},
  });
  EXPECT_EQ(Stored(), "a Axe|s Saw|");
  RunCases({{"? d.applyUpdates()", "true\n"}});
  EXPECT_EQ(Stored(), "a Adze|s Saw|");
  RunCases({
      {"r.last(); r.fields[\"name\"].value = \"Scythe\"; r.save()", ""},
      {"d.abandonUpdates(); r.last(); ? r.fields[\"name\"].value", "Saw\n"},
  });
  EXPECT_EQ(Stored(), "a Adze|s Saw|");
}

// When one query's changes cannot be applied, what the others applied
// goes back too, and the failure is reported.
TEST_F(CachedUpdatesTest, AFailedApplyTakesEveryQuerysChangesBack) {
  RunCases({
      {"d = new Database(\"shop\"); d.cacheUpdates = true", ""},
      {"q = new Query(); q.database = d; q.sql = \"select * from parts\"; q.active = true; r = q.rowset", ""},
      {"p = new Query(); p.database = d; p.sql = \"select * from parts\"; p.active = true; o = p.rowset", ""},
      {"r.fields[\"name\"].value = \"Adze\"; r.save()", ""},
      {"o.last(); o.fields[\"code\"].value = \"a\"; o.save()", ""},
  });
  const std::string shown = Run("d.applyUpdates()");
  EXPECT_EQ(shown.rfind("! ", 0), 0u) << shown;
  EXPECT_EQ(Stored(), "a Axe|s Saw|");
}

}  // namespace

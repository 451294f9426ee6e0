// Queries and stored procedures run by scripts on a PostgreSQL alias of the
// tests' private cluster (one server for the whole program): a table
// selected and edited through a Query, a parameterised statement run again
// with new values, and procedures with input, output and result values, run
// through a StoredProc or declared as script functions.
#include <gtest/gtest.h>

#include "data/access/companion_position.h"
#include "data/access/query_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "foundation/settings_store.h"
#include "objects/extern_function.h"
#include "objects/stored_procedure.h"
#include "platform/mfc/win_app.h"
#include "platform/engine/tests/pg_cluster.h"
#include "script/vm/command_strings.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/serving_writer.h"

namespace {

class PgQueryScriptTest : public TableScriptTest {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    ASSERT_EQ(cluster.failure(), "");
    cluster.Sql(
        "DROP TABLE IF EXISTS people CASCADE; DROP PROCEDURE IF EXISTS restock; DROP FUNCTION IF EXISTS twice;"
        "CREATE TABLE people (id serial PRIMARY KEY, name varchar(10), state char(2));"
        "INSERT INTO people (name, state) VALUES ('Ann', 'CA'), ('Bob', 'NY'), ('Cy', 'CA');"
        "CREATE PROCEDURE restock(p_id int, INOUT p_qty int, OUT p_note varchar(20)) LANGUAGE plpgsql AS $$"
        " BEGIN p_qty := p_qty * 2; SELECT name || '!' INTO p_note FROM people WHERE id = p_id; END $$;"
        "CREATE FUNCTION twice(x double precision) RETURNS double precision LANGUAGE sql AS 'SELECT 2 * x';");
    temp_.write("velmora-engine.cfg", "[DATABASES\\SHOP\\INFO]\nTYPE=PGSQL\nCONNINFO=host=" +
                                          cluster.socketDirectory() + " dbname=postgres\n");
    TableScriptTest::SetUp();
    RunCases({{std::string("d = new Database(); d.databaseName = \"shop\"; d.loginString = \"") + PgCluster::kUser +
                   "/" + PgCluster::kPassword + "\"; d.active = true",
               ""}});
  }

  std::vector<std::string> Sql(const std::string &text) { return PgCluster::Get().Sql(text); }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

constexpr const char *kNames =
    "s = \"\"; r.first(); while (!r.endOfSet) { s = s + r.fields[\"name\"].value + \"|\"; r.next() }; ? s";

TEST_F(PgQueryScriptTest, AQuerySelectsAndEditsATableOfTheServer) {
  RunCases({
      {"q = new Query(); q.database = d; q.sql = \"select * from people\"; q.active = true; r = q.rowset", ""},
      {"? r.live + \" \" + r.count()", "true 3\n"},
      {kNames, "Ann|Bob|Cy|\n"},
      {"r.first(); r.next(); r.fields[\"state\"].value = \"TX\"; ? r.save()", "true\n"},
      {"r.beginAppend(); r.fields[\"name\"].value = \"Dee\"; r.fields[\"state\"].value = \"NY\"; ? r.save()",
       "true\n"},
      {"? r.count() == 4", "true\n"},
  });
  EXPECT_EQ(Sql("SELECT id, name, state FROM people ORDER BY id"),
            (std::vector<std::string>{"1|Ann|CA", "2|Bob|TX", "3|Cy|CA", "4|Dee|NY"}));
}

TEST_F(PgQueryScriptTest, AParameterisedQueryIsRunAgainWithNewValues) {
  RunCases({
      {"q = new Query(); q.database = d; q.requestLive = false", ""},
      {"q.sql = \"select name from people where state = :st order by name\"; q.params[\"st\"] = \"CA\"", ""},
      {"q.active = true; r = q.rowset; h = q.handle", ""},
      {kNames, "Ann|Cy|\n"},
      {"q.params[\"st\"] = \"NY\"; q.requery(); r = q.rowset", ""},
      {kNames, "Bob|\n"},
      {"? q.handle == h", "true\n"},
      // A value stays a value, whatever it holds.
      {"q.params[\"st\"] = \"CA' or 'a' = 'a\"; q.requery(); r = q.rowset; ? r.count() == 0", "true\n"},
  });
}

TEST_F(PgQueryScriptTest, AStoredProcedureTakesAndGivesValues) {
  RunCases({
      {"p = new StoredProc(); p.database = d; p.procedureName = \"restock\"", ""},
      {"? p.params[\"p_id\"].type + \" \" + p.params[\"p_qty\"].type + \" \" + p.params[\"p_note\"].type",
       "0 2 1\n"},
      {"p.params[\"p_id\"].value = 2; p.params[\"p_qty\"].value = 5; p.active = true", ""},
      {"? p.params[\"p_qty\"].value + \" \" + p.params[\"p_note\"].value", "10 Bob!\n"},
      // Run again with the values it has now; a null output reads false.
      {"p.params[\"p_id\"].value = 99; p.requery()", ""},
      {"? p.params[\"p_qty\"].value + \" \" + p.params[\"p_note\"].value", "20 false\n"},
      // A function's result is the parameter "Result".
      {"f = new StoredProc(); f.database = d; f.procedureName = \"twice\"", ""},
      {"? f.params[\"Result\"].type + \" \" + f.params[\"x\"].type", "3 0\n"},
      {"f.params[\"x\"].value = 1.25; f.active = true; ? f.params[\"Result\"].value == 2.5", "true\n"},
      // Parameters written after the name are inputs until their type says otherwise.
      {"p = new StoredProc(); p.database = d; p.procedureName = \"restock(:p_id, :p_qty, :p_note)\"", ""},
      {"? p.procedureName + \" \" + p.params[\"p_qty\"].type", "restock 0\n"},
      {"p.params[\"p_id\"].value = 1; p.params[\"p_qty\"].value = 3; p.params[\"p_qty\"].type = 2", ""},
      {"p.params[\"p_note\"].type = 1; p.params[\"p_note\"].value = \"\"; p.active = true", ""},
      {"? p.params[\"p_qty\"].value + \" \" + p.params[\"p_note\"].value", "6 Ann!\n"},
      {"p = new StoredProc(); p.database = d; p.procedureName = \"nosuch\"; ? p.params.count() == 0", "true\n"},
  });
}

TEST_F(PgQueryScriptTest, AStoredProcedureDeclaredAsAFunctionIsCalledByScripts) {
  // restock(p_id input, p_qty input and output, p_note output), no result;
  // twice(x) gives a double.
  const int32_t restockTypes[] = {kTypeVoid, kTypeInt32, 11, 3};
  ASSERT_GE(DeclareStoredProcedure("restock", "shop", "restock", 4, restockTypes), 0);
  const int32_t twiceTypes[] = {kTypeDouble, kTypeDouble};
  ASSERT_GE(DeclareStoredProcedure("doubled", "shop", "twice", 2, twiceTypes), 0);
  RunCases({
      {"q = 5; note = \"\"; x = restock(2, q, note); ? q + \" \" + note + \" \" + x", "10 Bob! false\n"},
      // The output of a row that is not there comes back null: false.
      {"restock(99, q, note); ? q + \" \" + note", "20 false\n"},
      {"? doubled(1.25) == 2.5", "true\n"},
      // A value passed directly goes in and nothing comes back.
      {"? doubled(q) == 40 && q == 20", "true\n"},
      {"doubled()", Error(58, " 1")},
      {"doubled(1, 2)", Error(59, " 1")},
  });
  // A call runs only in the session of the procedure's database.
  const int32_t other = GetFreeSessionNumber();
  CreateSessionContext(other, 0);
  const int32_t before = SwitchSession(other);
  EXPECT_EQ(Run("doubled(1)"), Error(241, "SHOP"));
  SwitchSession(before);
  CloseSession(other);
  // Closing the database deletes the functions declared on it.
  const int16_t doubled = InternName("doubled", 7);
  ASSERT_NE(FindNativeFunction(doubled), nullptr);
  RunCases({{"d.active = false", ""}});
  EXPECT_EQ(FindNativeFunction(doubled), nullptr);
  EXPECT_EQ(FindNativeFunction(InternName("restock", 7)), nullptr);
}

TEST_F(PgQueryScriptTest, AStoredProcedureIsDeclaredOnlyOnAnOpenDatabaseOfTheSession) {
  const int32_t types[] = {kTypeDouble, kTypeDouble};
  struct Case {
    const char *setUp;
    const char *database;
    int error;
    const char *text;
  } cases[] = {
      {"", "nosuch", 241, "nosuch"},
      {"d.active = false", "shop", 261, "SHOP"},
  };
  for (const Case &c : cases) {
    RunCases({{c.setUp, ""}});
    presenter.boxText.clear();
    presenter.dialogMessage.clear();
    int16_t declared = 0;
    try {
      declared = DeclareStoredProcedure("doubled", c.database, "twice", 2, types);
    } catch (...) {
      declared = -2;  // the raise ended the declaration
    }
    EXPECT_LT(declared, 0) << c.database;
    EXPECT_EQ("! " + presenter.boxText + presenter.dialogMessage, Error(c.error, c.text)) << c.database;
    EXPECT_EQ(FindNativeFunction(InternName("doubled", 7)), nullptr);
  }
}

TEST_F(PgQueryScriptTest, AStoredProcListsTheProceduresOfItsDatabase) {
  RunCases({{"p = new StoredProc(); p.database = d; s = new StoredProc()", ""}});
  CVar cell;
  CVar::Init(cell);
  ASSERT_TRUE(EvaluateExpressionText("p", cell));
  EXPECT_EQ(QueryOf(CVar::GetObject(cell))->ProcedureNames(),
            (std::vector<std::string>{"public.restock", "public.twice"}));
  // The session's standard database has none.
  ASSERT_TRUE(EvaluateExpressionText("s", cell));
  EXPECT_TRUE(QueryOf(CVar::GetObject(cell))->ProcedureNames().empty());
  CVar::Release(cell);
}

TEST_F(PgQueryScriptTest, ADatabaseCopiesRenamesEmptiesAndDropsTablesOfTheServer) {
  Sql("DROP TABLE IF EXISTS people2, folk");
  RunCases({
      {"? d.tableExists(\"people\") + \" \" + d.tableExists(\"folk\")", "true false\n"},
      {"? d.copyTable(\"people\", \"people2\")", "true\n"},
      {"d.copyTable(\"people\", \"people2\")",
       "! Database server error:  42P07: relation \"people2\" already exists"},
      {"? d.copyTable(\"people\", \"people2\", true)", "true\n"},
      {"? d.renameTable(\"people2\", \"folk\") + \" \" + d.tableExists(\"people2\")", "true false\n"},
  });
  EXPECT_EQ(Sql("SELECT name FROM folk ORDER BY id"), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  RunCases({
      {"? d.emptyTable(\"folk\")", "true\n"},
      {"? d.dropTable(\"folk\") + \" \" + d.tableExists(\"folk\")", "true false\n"},
      // A server keeps its own storage: there is nothing to pack or rebuild.
      {"d.packTable(\"people\")", "! Database engine error:  Operation not applicable."},
      {"d.reindex(\"people\")", "! Database engine error:  Operation not applicable:  Invalid or closed handle"},
  });
}

// An index made through the database is the server's own: it lists it,
// unique when asked, and the table's rowset names it.
TEST_F(PgQueryScriptTest, ADatabaseCreatesAnIndexOnATableOfTheServer) {
  Sql("DROP INDEX IF EXISTS people_name; DROP INDEX IF EXISTS people_state");
  RunCases({
      {"? d.createIndex(\"people\", \"people_name\", \"name\")", "true\n"},
      {"i = new Index(); i.indexName = \"people_state\"; i.fields = \"STATE;NAME\"; i.unique = true", ""},
      {"? d.createIndex(\"people\", i)", "true\n"},
      {"d.createIndex(\"people\", \"people_name\", \"name\")", "! Database engine error:  Index already exists."},
      {"d.createIndex(\"people\")", Error(58, "2")},
      {"d.createIndex(\"people\", \"x\", 3)", Error(163)},
      {"t = new TableDef(); t.database = d; t.tableName = \"people\"; x = t.indexes", ""},
      {"? x[\"people_state\"].unique + \" \" + x[\"people_name\"].unique", "true false\n"},
  });
  EXPECT_EQ(Sql("SELECT indexdef FROM pg_indexes WHERE tablename = 'people' AND indexname <> 'people_pkey' "
                "ORDER BY indexname"),
            (std::vector<std::string>{"CREATE INDEX people_name ON public.people USING btree (name)",
                                      "CREATE UNIQUE INDEX people_state ON public.people USING btree (state, name)"}));
}

// A failure on the server reaches a script's DbException as the engine's
// result and then the server's cause, whose native code is the server's own
// number of its state (42P07, 42601).
// With the SqlTrace setting on, a database opened afterwards shows the
// statements the server runs; without it nothing is shown.
TEST_F(PgQueryScriptTest, TheSqlTraceSettingShowsTheServersStatements) {
  const std::string open = std::string("e = new Database(); e.databaseName = \"shop\"; e.loginString = \"") +
                           PgCluster::kUser + "/" + PgCluster::kPassword + "\"; e.active = true";
  const std::string statement = "e.executeSQL(\"update people set state = 'CA' where id = 0\")";
  RunCases({{"d.executeSQL(\"update people set state = 'CA' where id = 0\")", ""}});
  CWinApp app;
  ASSERT_TRUE(SetProfileFileName((temp_ / "VELMO.INI").c_str()));
  ASSERT_TRUE(WriteProfileText("Database", "SqlTrace", "1"));
  RunCases({{open, ""}});
  const std::string traced = Run(statement);
  EXPECT_NE(traced.find("update people set state = 'CA' where id = 0"), std::string::npos) << traced;
  RunCases({{"e.active = false", ""}});
  ASSERT_TRUE(WriteProfileText("Database", "SqlTrace", "0"));
}

TEST_F(PgQueryScriptTest, AServersFailureListsItsCauseWithTheServersNumber) {
  const std::string list =
      " catch (DbException e) { for (i = 0; i < e.errors.length; i++)"
      " ? e.errors[i].code + \" \" + e.errors[i].nativeCode + \" \" + e.errors[i].message }";
  RunCases({
      {"try { d.executeSQL(\"create table people (id int)\") }" + list,
       "13057 0 Table already exists.\n13313 117571716 42P07: relation \"people\" already exists\n"},
      {"try { q = new Query(); q.database = d; q.sql = \"select * frm people\"; q.active = true }" + list,
       "13313 0 SQL error.\n13313 16801924 42601: syntax error at or near \"frm\"\n"},
  });
}

TEST_F(PgQueryScriptTest, NestedTransactionsOfTheServerEndInnermostFirst) {
  RunCases({
      {"? d.beginTrans() + \" \" + d.executeSQL(\"update people set state = 'ZZ'\")", "true true\n"},
      {"d.beginTrans(); d.executeSQL(\"delete from people\")", ""},
      {"? d.rollback() + \" \" + d.commit() + \" \" + d.commit()", "true true false\n"},
      // The server's own words reach the script.
      {"d.executeSQL(\"select nosuch from people\")",
       "! Database server error:  42703: column \"nosuch\" does not exist"},
  });
  EXPECT_EQ(Sql("SELECT state FROM people ORDER BY id"), (std::vector<std::string>{"ZZ", "ZZ", "ZZ"}));
}

// A served request opens a server database with the login it carried for
// that database (asked by its member id); without one the run ends in the
// server login page for it. The request's login is its web user's and is
// not remembered: the next open asks its own request again.
TEST_F(PgQueryScriptTest, AServedRequestOpensADatabaseWithTheLoginItCarried) {
  // A session of its own remembers no login for the alias.
  RunCases({{"s = new Session(); e = new Database(); e.session = s; e.databaseName = \"shop\"", ""}});
  const int16_t id = LookupName("e");
  GetInterfaceAs<ICompanionPositionObject>(Object("e"), IID_CCompanionPositionObject)->SetMemberId(id);
  const std::string page = "page 0 " + std::to_string(id);
  const struct {
    const char *what;
    std::optional<RequestLogin> login;
    std::string shown;  // "!": any error
  } cases[] = {
      {"no login", std::nullopt, page},
      {"a wrong password", RequestLogin{"", PgCluster::kUser, "wrong"}, "!"},
      {"the server's login", RequestLogin{"", PgCluster::kUser, PgCluster::kPassword}, "true\n"},
      {"no login once more", std::nullopt, page},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Run("e.active = false");
    ServingWriter writer;
    writer.login = c.login;
    ScopedHtmlWriter serving(writer);
    std::string shown;
    try {
      shown = Run("e.active = true; ? e.active");
    } catch (const CHTMLNoPasswordException &e) {
      shown = "page " + std::to_string(e.m_first) + " " + std::to_string(e.m_second);
    }
    if (c.shown == "!") {
      EXPECT_EQ(shown.substr(0, 2), "! ") << shown;
    } else {
      EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(writer.askedIds, std::vector<int32_t>{id});
  }
}

}  // namespace

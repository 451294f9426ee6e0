// The Session and Database classes as scripts use them: a new session with
// its own work areas that becomes current and hands back to the default
// session when it goes, its bounded lock settings and refused logons; a
// Database on an alias of the engine's configuration and its errors.
#include <gtest/gtest.h>

#include "tests/support/objects/absent_application.h"
#include <sqlite3.h>

#include "data/access/session_object.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/table_names.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "objects/application_object.h"
#include "objects/dispatch_helpers.h"
#include "platform/mfc/supports.h"
#include "reports/table_script_fixture.h"

namespace {

using SessionScriptTest = TableScriptTest;

// The call that makes a session hands the caller's session back to it.
TEST_F(SessionScriptTest, ANewSessionTakesAFreeNumberWithItsOwnEngineSessionUntilItGoes) {
  RunCases({
      {"use customer", ""},
      {"s = new Session()", ""},
      {"? s.className + \" \" + (s.handle != 0)", "Session true\n"},
      {"? alias()", "CUSTOMER\n"},
  });
  ASSERT_TRUE(SessionExists(1));
  EXPECT_NE(GetSessionContext(1).engineSession, GetSessionContext(0).engineSession);
  EXPECT_EQ(GetSessionContext(1).directory, GetSessionContext(0).directory);
  RunCases({{"s = null", ""}, {"? alias()", "CUSTOMER\n"}});
  EXPECT_FALSE(SessionExists(1));
  EXPECT_EQ(Run("s = new Session(1)"), Error(59, "0"));
}

TEST_F(SessionScriptTest, DeactivatingTheCurrentSessionClosesItsTablesAndHandsOverToTheDefault) {
  ISupports *face = NewSessionObject();
  ISession *session = SessionOf(face);
  const int32_t number = session->SessionNumber();
  SwitchSession(number);
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("customer", request, kKoralFileType, 0, kChooseTableTitle));
  ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, true), 0);
  EXPECT_TRUE(IsAreaInUse(0));
  EXPECT_EQ(session->Active(0, 1), 0);
  EXPECT_EQ(CurrentSession(), 0);
  EXPECT_EQ(ActiveSession(), 0);
  EXPECT_EQ(GetSessionContext(number).areas[0], -1) << "its table was closed";
  EXPECT_EQ(session->Active(1, 1), 1);
  face->Release();
  EXPECT_FALSE(SessionExists(number));
}

TEST_F(SessionScriptTest, LockSettingsKeepTheirBounds) {
  RunCases({
      {"s = new Session()", ""},
      {"? s.lockRetryCount + \" \" + s.lockRetryInterval", "0 5\n"},
      {"s.lockRetryCount = -1", ""},
      {"s.lockRetryCount = 40000", ""},
      {"? s.lockRetryCount", "         0\n"},
      {"s.lockRetryCount = 5", ""},
      {"? s.lockRetryCount", "         5\n"},
      {"s.lockRetryInterval = 3", ""},
      {"? s.lockRetryInterval", "         3\n"},
      {"s.lockRetryInterval = 70000", ""},
      {"? s.lockRetryInterval", "         3\n"},
      // The engine session is made anew; the wait stays the session's.
      {"s.active = false; s.active = true; ? s.lockRetryInterval", "         3\n"},
  });
}

TEST_F(SessionScriptTest, LogonsWithoutTheSecuritySystemAreRefused) {
  RunCases({
      {"s = new Session()", ""},
      {"? s.login(\"secret\", \"ann\", \"\")", "false\n"},
      {"? s.login(\"secret\", \"averylongname\", \"staff\")", "false\n"},
      {"? s.login(\"secret\", \"ann\", \"staff\")", "false\n"},
      {"? s.access()", "         0\n"},
      {"? s.user() == \"\"", "true\n"},
      {"? s.addPassword(\"secret\")", "true\n"},
      {"p = \"x\"; for (i = 0; i < 9; i++) p += p", ""},
      {"? s.addPassword(p)", "false\n"},
  });
}

// The protected "staff" table beside the tables, with its security
// database located as start-up locates it.
class SecurityScriptTest : public SessionScriptTest {
 protected:
  void SetUp() override {
    SessionScriptTest::SetUp();
    const std::string system = WindowsName(temp_ / "DBSYSTEM.DB");
    ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), system));
    SetDbSystemPath(system);
  }
  void TearDown() override {
    SetDbSystemPath("");
    SessionScriptTest::TearDown();
  }
};

// Scripts open tables of a session through its queries; the script itself
// stays in its own session, which has no logon.
TEST_F(SecurityScriptTest, ALoggedOnSessionOpensAProtectedTableWithItsUsersRights) {
  RunCases({
      {"use staff", Error(165, "staff")},
      {"s = new Session()", ""},
      {"? s.login(\"anna-pass-2\", \"anna\", \"sales\")", "false\n"},
      {"? s.login(\"anna-pass-1\", \"anna\", \"sales\")", "false\n"},  // a password keeps its case
      {"? s.login(\"ANNA-PASS-1\", \"anna\", \"sales\")", "true\n"},
      {"? s.user() + \" \" + s.access()", "ANNA 3\n"},
      {"q = new Query(); q.session = s; q.sql = \"select * from staff\"; q.active = true", ""},
      {"f = q.rowset.fields", ""},
      {"? f.length + \" \" + f[\"name\"].value + \" \" + f[\"salary\"].value", "2 Ann 100\n"},
      {"f[\"salary\"].value = 5", Error(286, "SALARY")},
      {"f[\"name\"].value = \"Anne\"; ? q.rowset.save()", "true\n"},
      {"? q.rowset.delete()",
       "! Database engine error:  Insufficient rights for this operation:  The user may not delete records of this table"},
      {"use staff", Error(165, "staff")},
  });
}

TEST_F(SecurityScriptTest, EachSessionKeepsItsOwnLogon) {
  RunCases({
      {"s = new Session()", ""},
      {"? s.login(\"ANNA-PASS-1\", \"anna\", \"sales\")", "true\n"},
      {"t = new Session()", ""},
      {"? t.user() == \"\" && t.access() == 0", "true\n"},
      {"q = new Query(); q.session = t; q.sql = \"select * from staff\"", ""},
      {"q.active = true", "! Database engine error:  The table is protected: a valid logon is required."},
      {"? t.login(\"BOB-PASS-1\", \"bob\", \"sales\")", "true\n"},
      {"q.active = true; f = q.rowset.fields", ""},
      {"? f.length + \" \" + f[\"name\"].value", "1 Ann\n"},
      {"? s.user() + \" \" + s.access() + \" \" + t.user() + \" \" + t.access()", "ANNA 3 BOB 5\n"},
  });
}

// The application object as `_sys`, as velmo binds it.
class DefaultSessionScriptTest : public SecurityScriptTest {
 protected:
  void SetUp() override {
    SecurityScriptTest::SetUp();
    ISupports *face = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
    face->Release();
  }
  void TearDown() override {
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SecurityScriptTest::TearDown();
  }
};

// The scripts' own session is the default one: logged on through the
// application's session, USE opens the protected table with the user's
// rights.
TEST_F(DefaultSessionScriptTest, TheScriptsOwnSessionLogsOnThroughTheApplication) {
  RunCases({
      {"use staff", Error(165, "staff")},
      {"s = _sys.session", ""},
      {"? (s.handle != 0) + \" \" + s.access()", "true 0\n"},
      {"? s.login(\"anna-pass-2\", \"anna\", \"sales\")", "false\n"},
      {"? s.login(\"ANNA-PASS-1\", \"anna\", \"sales\")", "true\n"},
      {"? s.user() + \" \" + s.access()", "ANNA 3\n"},
      {"use staff; ? name", "Ann\n"},
      {"replace salary with 5", Error(286, "SALARY")},
      {"use; ? s.login(\"BOB-PASS-1\", \"bob\", \"sales\")", "true\n"},
      {"use staff; ? type(\"salary\")", "U\n"},
  });
  // The default session lives as long as the layer: it is never ended.
  EXPECT_EQ(SessionOf(application_.GetSession())->Active(0, 1), 1);
  EXPECT_EQ(Run("? used() + \" \" + _sys.session.user()"), "true BOB\n");
}

// A table definition made without a database looks in the current one and
// says which: the list's current database.
TEST_F(DefaultSessionScriptTest, ANewTableDefNamesTheCurrentDatabase) {
  RunCases({
      {"t = new TableDef(); ? t.database == _sys.databases[0]", "true\n"},
      {"t.tableName = \"customer\"; ? t.recordCount", "         1\n"},
  });
}

// The application's database list holds the default session's standard
// database, which scripts read but cannot close; a script that lets go of
// it takes it out of the list and the session's tables still open.
TEST_F(DefaultSessionScriptTest, TheApplicationsDatabasesHoldTheSessionsStandardDatabase) {
  RunCases({
      {"d = _sys.databases[0]", ""},
      {"? _sys.databases.length + \" \" + d.className + \" [\" + d.databaseName + \"] \" + d.active + \" \" + "
       "(d.handle != 0)",
       "1 Database [] true true\n"},
      {"d.active = false", Error(282, "active")},
      {"d.databaseName = \"elsewhere\"", Error(282, "databaseName")},
  });
  // What a script's `release(d)` does.
  GetIBDispatch(Object("d"))->Close();
  RunCases({
      {"? _sys.databases.length", "         0\n"},
      {"use customer; ? name", "Ann\n"},
  });
}

TEST_F(SessionScriptTest, ADatabaseOpensOnlyAnAliasTheEngineKnows) {
  RunCases({
      {"d = new Database()", ""},
      {"? d.className + \" \" + d.active + \" \" + d.handle", "Database false 0\n"},
      {"d.active = true", ""},
      {"? d.active", "true\n"},
      {"d.active = false", ""},
      {"d = new Database(\"nosuch\")", Error(235, "nosuch")},
      // The engine's default alias names a folder this machine does not have.
      {"d = new Database(\"samples\")", "! Database engine error:  Path not found."},
      {"use :samples:customer", "! Database engine error:  Path not found."},
      {"d = new Database(3)", Error(163)},
      {"d = new Database()", ""},
      {"d.session = d", Error(64)},
      {"s = new Session()", ""},
      {"d.session = s", ""},
      {"? d.session == s", "true\n"},
  });
}

// Databases named by aliases of the engine's configuration
// (velmora-engine.cfg in the settings directory): an SQLite file, made and
// read back through SQLite's own library as another program would, and a
// folder of tables.
class AliasScriptTest : public TableScriptTest {
 protected:
  void SetUp() override {
    Direct("CREATE TABLE parts (id INTEGER PRIMARY KEY, name VARCHAR(20), price REAL);"
           "INSERT INTO parts VALUES (1, 'bolt', 0.25), (2, 'nut', 0.1), (3, 'gear', 12.5);");
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n" +
                    "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    temp_.write("stock/items.dbf", KoralTableBytes(peopleFields, {{"Axe", "CA", "   3"}, {"Saw", "NY", "   5"}}));
    TableScriptTest::SetUp();
  }

  std::string Direct(const std::string &text) {
    std::string rows;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open((temp_.path() + "/shop.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(
        db, text.c_str(),
        [](void *out, int n, char **values, char **) {
          auto &text = *static_cast<std::string *>(out);
          for (int i = 0; i < n; ++i) text += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
          text += ";";
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(AliasScriptTest, AQueryOnAnSqliteAliasSelectsAndEdits) {
  RunCases({
      {"d = new Database(\"shop\"); ? d.active + \" \" + (d.handle != 0)", "true true\n"},
      {"q = new Query(); q.database = d; q.sql = \"select * from parts\"; q.active = true; r = q.rowset", ""},
      {"? r.live + \" \" + r.count() + \" \" + r.fields[\"name\"].value", "true 3 bolt\n"},
      {"r.next(); r.fields[\"price\"].value = 0.5", ""},
      {"? r.save()", "true\n"},
      {"r.beginAppend(); r.fields[\"id\"].value = 4; r.fields[\"name\"].value = \"cog\"", ""},
      {"? r.save() + \" \" + r.count()", "true 4\n"},
      {"q2 = new Query(); q2.database = d; q2.requestLive = false", ""},
      {"q2.sql = \"select name from parts where price > 0.3 order by name\"; q2.active = true", ""},
      {"? q2.rowset.count() + \" \" + q2.rowset.fields[\"name\"].value", "2 gear\n"},
  });
  EXPECT_EQ(Direct("SELECT id, name, price FROM parts ORDER BY id"), "1|bolt|0.25;2|nut|0.5;3|gear|12.5;4|cog|NULL;");
}

// A server table's structure names its driver type, and fields whose type
// has one size show that size.
TEST_F(AliasScriptTest, TheStructureOfAnSqliteTableNamesItsTypeAndSizes) {
  const std::string shown = Run("use :shop:parts; display structure");
  for (const char *line : {"Table type: SQLITE\n", "    1  id                         LONG               4",
                           "    2  name                       ALPHA             20",
                           "    3  price                      NUMBER             8"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
}

TEST_F(AliasScriptTest, AParameterisedQueryOnAnSqliteAliasIsRunAgainWithNewValues) {
  Direct("ALTER TABLE parts ADD COLUMN state VARCHAR(2); UPDATE parts SET state = 'CA' WHERE id <> 2;"
         "UPDATE parts SET state = 'NY' WHERE id = 2;");
  RunCases({
      {"d = new Database(\"shop\"); q = new Query(); q.database = d; q.requestLive = false", ""},
      {"q.sql = \"select name from parts where state = :st order by name\"; q.params[\"st\"] = \"CA\"", ""},
      {"q.active = true; r = q.rowset; h = q.handle", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value", "2 bolt\n"},
      {"q.params[\"st\"] = \"NY\"; q.requery(); r = q.rowset", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value + \" \" + (q.handle == h)", "1 nut true\n"},
  });
}

TEST_F(AliasScriptTest, TablesNamedThroughAnAliasOpenFromUseAndFromQueries) {
  RunCases({
      {"use :stock:items", ""},
      {"? alias() + \" \" + reccount() + \" \" + name", "ITEMS 2 Axe\n"},
      {"use", ""},
      {"q = new Query(\"select * from :stock:items\"); r = q.rowset", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value", "2 Axe\n"},
      {"q = new Query(\"select name from :stock:items where state = 'NY'\"); r = q.rowset", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value", "1 Saw\n"},
      {"use :nosuch:items", Error(235, "nosuch")},
  });
}

// On an SQLite alias: a text column wider than any Koral field is read,
// written and exported whole; SQL that holds no statement is error 52 for a
// query (local or on the alias) and a clear error for executeSQL, the
// script going on; no table is copied onto itself by another spelling.
TEST_F(AliasScriptTest, WideColumnsEmptyStatementsAndSelfCopiesOnAnAlias) {
  Direct("CREATE TABLE wide (name VARCHAR(400)); INSERT INTO wide VALUES ('" + std::string(400, 'A') + "');");
  Run("use :shop:wide");
  EXPECT_EQ(Value("name"), std::string(400, 'A'));
  EXPECT_EQ(Run("replace name with \"" + std::string(399, 'B') + "C\""), "");
  // A Windows name inside a script's string literal: its backslashes doubled.
  auto literal = [&](const std::string &file) {
    std::string text = WindowsName(temp_.path()) + "\\" + file;
    for (size_t at = 0; (at = text.find('\\', at)) != std::string::npos; at += 2) text.insert(at, 1, '\\');
    return text;
  };
  EXPECT_EQ(Run("copy to \"" + literal("wide.txt") + "\" sdf"), "");
  Run("use");
  EXPECT_EQ(Direct("SELECT length(name), substr(name, 400, 1) FROM wide"), "400|C;");
  EXPECT_EQ(TempDir::read(temp_ / "wide.txt"), std::string(399, 'B') + "C\r\n");
  for (const char *database : {"", "q.database = new Database(\"shop\"); "})
    for (const char *text : {"   ", "-- c", ";", "/* none */ ;"}) {
      SCOPED_TRACE(std::string(database) + text);
      EXPECT_EQ(Run(std::string("q = new Query(); ") + database + "q.sql = \"" + text + "\"; q.active = true"),
                Error(52));
    }
  temp_.write("e.qry", "");
  EXPECT_EQ(Run("q = new Query(); q.sql = \"@" + literal("e.qry") + "\"; q.active = true"), Error(52));
  EXPECT_EQ(Run("d = new Database(\"shop\"); d.executeSQL(\"-- c\")").rfind("! ", 0), 0u);
  EXPECT_EQ(Run("? 1"), "         1\n");
  EXPECT_EQ(Run("? d.copyTable(\"parts\", \"PARTS\", true)"),
            Error(45, "A table cannot be copied onto itself:  The table parts cannot be copied onto itself"));
  EXPECT_EQ(Direct("SELECT count(*) FROM parts"), "3;");
  // And a table of a folder, under a name of another case.
  const std::string items = TempDir::read(temp_ / "stock/items.dbf");
  EXPECT_EQ(Run("f = new Database(\"stock\"); ? f.copyTable(\"items.dbf\", \"ITEMS.DBF\", true)"),
            Error(45, ("A table cannot be copied onto itself:  The table " + WindowsName(temp_.path()) +
                       "\\stock\\items.dbf cannot be copied onto itself")
                          .c_str()));
  EXPECT_EQ(TempDir::read(temp_ / "stock/items.dbf"), items);
}

// A database made inactive closes the queries on it: none stays active over
// a handle that is gone, to accept edits it cannot keep.
TEST_F(AliasScriptTest, ADatabaseMadeInactiveClosesItsQueries) {
  RunCases({
      {"d = new Database(\"stock\"); q = new Query(); q.database = d", ""},
      {"q.sql = \"select * from items\"; q.active = true; ? q.rowset.count()", "         2\n"},
      {"d.active = false; ? q.active", "false\n"},
      {"d.active = true; q.active = true; ? q.rowset.count()", "         2\n"},
  });
}

TEST_F(AliasScriptTest, TablesOfADatabaseAreCopiedRenamedEmptiedAndDropped) {
  RunCases({
      {"d = new Database(\"stock\")", ""},
      {"? d.tableExists(\"items.dbf\") + \" \" + d.tableExists(\"copy.dbf\")", "true false\n"},
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\") + \" \" + d.tableExists(\"copy.dbf\")", "true true\n"},
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\", true)", "true\n"},
      {"? d.renameTable(\"copy.dbf\", \"moved.dbf\") + \" \" + d.tableExists(\"copy.dbf\")", "true false\n"},
      {"use :stock:moved", ""},
      {"? reccount() + \" \" + name", "2 Axe\n"},
      // A tag whose key only the script can compute is made again empty.
      {"use :stock:moved exclusive; index on upper(name) tag un", ""},
      {"use", ""},
      {"? d.emptyTable(\"moved.dbf\")", "true\n"},
      {"use :stock:moved order un", ""},
      {"? reccount()", "         0\n"},
      {"append blank; replace name with \"zed\"; seek \"ZED\"; ? found()", "true\n"},
      {"use", ""},
      {"? d.dropTable(\"moved.dbf\") + \" \" + d.tableExists(\"moved.dbf\")", "true false\n"},
      {"d.dropTable(\"moved.dbf\")", "! Database engine error:  File not found."},
      {"d.copyTable(\"items.dbf\")", Error(58, "2")},
      {"d.dropTable(5)", Error(163)},
      {"d = new Database()", ""},
      {"? d.copyTable(\"items.dbf\", \"x.dbf\") + \" \" + d.tableExists(\"items.dbf\")", "false false\n"},
  });
}

}  // namespace

// The SQL data driver and the ODBC probe against the tests' private
// PostgreSQL cluster: a table created with quoted names, a default and
// range checks that the server then enforces; a CREATE over an existing
// name that fails and leaves the old table and its rows alone; and the
// probe reading the server's name through the PostgreSQL ODBC driver.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/access/database_object.h"
#include "data/access/field_object.h"
#include "data/access/sql_data_driver.h"
#include "data/access/table_structure.h"
#include "data/engine/engine_results.h"
#include "data/engine/odbc_driver.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/work_areas.h"
#include "foundation/name_table.h"
#include "objects/dispatch_helpers.h"
#include "platform/engine/tests/odbc_sources.h"
#include "platform/engine/tests/pg_cluster.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

// Built on the first call and shared by later ones. The first text names the two ODBC drivers with
// their library paths; the second defines the sources pgshop and liteshop, whose Driver entries
// must match those names. The aliases in SetUp refer to the sources by DSN.
const OdbcSources &Sources() {
  static OdbcSources sources(
      [](const std::string &) {
        return std::string("[PostgreSQL test]\nDriver=") + kPostgresOdbcDriver + "\n[SQLite3 test]\nDriver=" +
               kSqliteOdbcDriver + "\n";
      },
      [](const std::string &directory) {
        return "[pgshop]\nDriver=PostgreSQL test\nServername=" + PgCluster::Get().socketDirectory() +
               "\nPort=5432\nDatabase=postgres\n[liteshop]\nDriver=SQLite3 test\nDatabase=" + directory +
               "/lite.sqlite\n";
      });
  return sources;
}

// Gives each test a fresh parts table and three database aliases: one reaches the cluster
// directly, one reaches it through ODBC, and one reaches an SQLite file through ODBC.
class PgDataDriverTest : public TableScriptTest {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    // The skip returns from SetUp at once, so neither the tables nor the base fixture are set up
    // and the test body does not run.
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    ASSERT_EQ(cluster.failure(), "");
    // The tables live in the cluster, not in the fixture, so those left by an earlier test are
    // dropped first. Inside a quoted SQL name a doubled quote stands for one, so the second table
    // is called Odd "Name".
    cluster.Sql("DROP TABLE IF EXISTS parts, \"Odd \"\"Name\"\"\";"
                "CREATE TABLE parts (id int PRIMARY KEY, name varchar(10));"
                "INSERT INTO parts VALUES (1, 'bolt'), (2, 'nut');");
    // The host is a directory because libpq takes a host that starts with a slash as the place of
    // a Unix socket. The file is written before the base SetUp runs.
    temp_.write("velmora-engine.cfg", "[DATABASES\\SHOP\\INFO]\nTYPE=PGSQL\nCONNINFO=host=" + cluster.socketDirectory() +
                                          " dbname=postgres\n[DATABASES\\PGODBC\\INFO]\nTYPE=ODBC\nDSN=pgshop\n" +
                                          "[DATABASES\\LITEODBC\\INFO]\nTYPE=ODBC\nDSN=liteshop\n");
    TableScriptTest::SetUp();
  }

  // The session's record of a Database object opened on the alias.
  std::shared_ptr<SessionDatabase> OpenDatabase(const char *alias) {
    // Opens the database as a script would, by setting active last, after the alias and the login.
    // The object stays in the script variable d, which the next call replaces.
    RunCases({{std::string("d = new Database(); d.databaseName = \"") + alias + "\"; d.loginString = \"" +
                   PgCluster::kUser + "/" + PgCluster::kPassword + "\"; d.active = true",
               ""}});
    CVar cell;
    CVar::Init(cell);
    // EXPECT rather than ASSERT, as a fatal assertion can only return from a function without a
    // result.
    EXPECT_TRUE(EvaluateExpressionText("d", cell));
    // The record is reached through the object in the cell, so the shared pointer is taken before
    // the cell is released.
    std::shared_ptr<SessionDatabase> record = DatabaseOf(CVar::GetObject(cell))->Record();
    CVar::Release(cell);
    return record;
  }

  // Asks the cluster directly rather than through the engine under test, so results are checked
  // independently. Each row comes back as one string with its columns joined by a bar, such as
  // 1|bolt.
  std::vector<std::string> Sql(const std::string &text) { return PgCluster::Get().Sql(text); }

  // temp_ is inherited and therefore already constructed when its path is read here.
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(PgDataDriverTest, ATableIsCreatedWithItsChecksAndNeverOverAnExistingOne) {
  std::shared_ptr<SessionDatabase> shop = OpenDatabase("shop");
  ASSERT_EQ(shop->serverType, 5) << "PostgreSQL is server kind 5";
  CDataDriver *driver = NewDataDriver("PGSQL", 5, true);
  // The type index is looked up by name in the driver itself, so the test does not depend on the
  // order of the driver's type list.
  auto field = [&](const char *name, const char *type, int16_t size) {
    FieldDefinition f;
    f.name = name;
    f.driverName = "PGSQL";
    f.typeIndex = driver->TypeIndexOfName(type);
    f.size = size;
    return f;
  };
  TableDefinition t;
  t.database = shop;
  t.tableName = "Odd \"Name\"";
  FieldDefinition qty = field("qty", "INTEGER", 0);
  // Bounds are given as text. The insert of 5 below lies within 0 to 100 and passes, while 101
  // misses the maximum by one.
  qty.checks.minimum = "0";
  qty.checks.maximum = "100";
  qty.checks.required = 1;
  // The apostrophes in this name and in its default, like the quotes in the table name, make the
  // CREATE succeed only if identifiers and string literals are each quoted by their own rule.
  FieldDefinition note = field("Note's", "VARCHAR", 20);
  note.checks.defaultValue = "it's new";
  t.fields = {field("id", "INTEGER", 0), qty, note};
  t.primaryKey = {"id"};
  ASSERT_TRUE(driver->CreateTable(t)) << driver->ErrorText();
  // Leaves out the third column, so the value read back can only come from the server's default.
  Sql("INSERT INTO \"Odd \"\"Name\"\"\" (id, qty) VALUES (1, 5)");
  EXPECT_EQ(Sql("SELECT id, qty, \"Note's\" FROM \"Odd \"\"Name\"\"\""), (std::vector<std::string>{"1|5|it's new"}));
  // Sent through the engine for its result code, where anything but 0 means that the statement
  // failed.
  EXPECT_NE(ExecuteSqlText(shop->handle, "INSERT INTO \"Odd \"\"Name\"\"\" (id, qty) VALUES (2, 101)"), 0);
  EXPECT_EQ(Sql("SELECT count(*) FROM \"Odd \"\"Name\"\"\""), (std::vector<std::string>{"1"})) << "101 is above the maximum";

  // The name is taken: the server's refusal is the answer, and the old table keeps its rows.
  t.tableName = "parts";
  EXPECT_FALSE(driver->CreateTable(t));
  EXPECT_NE(PendingRuntimeError().number, 0);
  EXPECT_NE(GetLastEngineContextText().find("already exists"), std::string::npos) << GetLastEngineContextText();
  // The refusal was expected, so its error is not left pending for what runs next.
  PendingRuntimeError() = {};
  EXPECT_EQ(Sql("SELECT id, name FROM parts ORDER BY id"), (std::vector<std::string>{"1|bolt", "2|nut"}));
  driver->Release();
}

// A table structure on a server database saves through the SQL data driver:
// the table is made with its key, its column types from the server's
// catalogue.
TEST_F(PgDataDriverTest, AStructureOnAServerDatabaseCreatesItsTable) {
  OpenDatabase("shop");
  // SetUp does not know this table, so the test removes what an earlier run may have left.
  Sql("DROP TABLE IF EXISTS items");
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName(":shop:items", request, kKoralFileType, 0, kChooseTableTitle));
  CTableStructure *structure = NewTableStructure(&request);
  EXPECT_EQ(structure->GetTableType(), kStructureServer);
  EXPECT_STREQ(structure->TableType(), "PGSQL");
  EXPECT_TRUE(structure->SupportsValidity());
  // Types are passed by number here: 6 with no length becomes an integer and 1 with length 12 a
  // varchar(12), as the catalogue query below confirms.
  ASSERT_TRUE(structure->AddField("id", 6, 0, 0));
  ASSERT_TRUE(structure->AddField("name", 1, 12, 0));
  EXPECT_EQ(structure->GetFieldLength(0), 4) << "an integer's size is fixed";
  structure->SetKeyFieldNames({"id"});
  EXPECT_TRUE(structure->IsKeyAcceptable());
  structure->GetField(1).checks.defaultValue = "none";
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();
  Sql("INSERT INTO items (id) VALUES (7)");
  EXPECT_EQ(Sql("SELECT id, name FROM items"), (std::vector<std::string>{"7|none"}));
  // An integer has no character length, and joining text with NULL gives NULL, so coalesce turns
  // it into 0 and the row reads "integer 0".
  EXPECT_EQ(Sql("SELECT data_type || ' ' || coalesce(character_maximum_length, 0) FROM information_schema.columns"
                " WHERE table_name = 'items' ORDER BY ordinal_position"),
            (std::vector<std::string>{"integer 0", "character varying 12"}));
  EXPECT_NE(ExecuteSqlText(CurrentContext().databasesByName["SHOP"]->handle, "INSERT INTO items (id) VALUES (7)"), 0)
      << "the key is unique";
  PendingRuntimeError() = {};
}

// An alter is described by the difference between each field's former and new state. A former
// number of 0 marks a column to add; the others give the column's old position, counted from one.
TEST_F(PgDataDriverTest, AnAlterAddsAColumnAndReplacesAChangedBound) {
  Sql("DROP TABLE IF EXISTS stock; CREATE TABLE stock (id int PRIMARY KEY, qty int CONSTRAINT qty_max CHECK (qty <= 100));"
      "INSERT INTO stock VALUES (1, 80);");
  std::shared_ptr<SessionDatabase> shop = OpenDatabase("shop");
  CDataDriver *driver = NewDataDriver("PGSQL", 5, true);
  auto field = [&](const char *name, const char *type, int16_t size, uint16_t formerNumber) {
    FieldDefinition f;
    f.name = name;
    f.driverName = "PGSQL";
    f.typeIndex = driver->TypeIndexOfName(type);
    f.size = size;
    f.formerNumber = formerNumber;
    return f;
  };
  TableDefinition t;
  t.database = shop;
  t.tableName = "stock";
  FieldDefinition qty = field("qty", "INTEGER", 0, 2);
  // The former and the new maximum differ, which is what asks for the bound to be replaced.
  qty.formerChecks.maximum = "100";
  qty.checks.maximum = "90";
  FieldDefinition note = field("note", "VARCHAR", 10, 0);
  note.checks.defaultValue = "none";
  t.fields = {field("id", "INTEGER", 0, 1), qty, note};
  SQLColInfo info;
  // Counted from zero, unlike formerNumber: qty is field 1 here and former number 2 above. The
  // recorded name tells the alter which constraint to drop.
  info.field = 1;
  info.maximum = "100";
  info.maximumName = "qty_max";
  t.columnInfo = {info};
  ASSERT_TRUE(driver->RestructureTable(t)) << driver->ErrorText();
  // The existing row keeps its 80, which the new maximum of 90 allows, and receives the default in
  // the added column.
  EXPECT_EQ(Sql("SELECT id, qty, note FROM stock"), (std::vector<std::string>{"1|80|none"}));
  // 95 lies between the two bounds, so it would pass the old maximum of 100 and fails only under
  // the new one.
  EXPECT_NE(ExecuteSqlText(shop->handle, "UPDATE stock SET qty = 95"), 0) << "the new maximum holds";
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_constraint WHERE conname = 'qty_max'"), (std::vector<std::string>{"0"}))
      << "the old maximum was dropped by its name";
  // A failing statement stops the alter: a maximum the rows break is refused.
  t.fields[1].formerChecks.maximum = "90";
  // The stored row has qty 80, so the server cannot add a maximum of 10. The note field now has a
  // former number and equal checks, leaving the bound as the only change.
  t.fields[1].checks.maximum = "10";
  t.fields[2].formerNumber = 3;
  t.fields[2].formerChecks = t.fields[2].checks;
  t.columnInfo.clear();
  EXPECT_FALSE(driver->RestructureTable(t));
  EXPECT_NE(PendingRuntimeError().number, 0);
  PendingRuntimeError() = {};
  driver->Release();
}

// Writes the property through the field's dispatch interface, so an error raised by the write
// reaches the caller's RaisedError.
void WriteRequired(ISupports *field, bool flag) {
  uint32_t handle = 0;
  ASSERT_TRUE(GetIBDispatch(field)->FindMember(InternNameCopy("required"), &handle, 0));
  CVar cell;
  CVar::Init(cell);
  CVar::SetLogical(cell, flag);
  GetIBDispatch(field)->PutValue(handle, cell);
}

// A server table's constraints read as its fields' settings: simple range
// checks as bounds named by their constraints, NOT NULL as required; a
// table structure of it changes a bound by dropping its constraint.
TEST_F(PgDataDriverTest, ServerConstraintsDescribeTheFieldsAndAStructureChangesThem) {
  // Covers three cases: single comparisons that can be read as a minimum or a maximum, a NOT NULL,
  // and one check with two conditions that fits neither bound.
  Sql("DROP TABLE IF EXISTS stock; CREATE TABLE stock (id int PRIMARY KEY,"
      " qty int NOT NULL CONSTRAINT qty_min CHECK (qty >= 0) CONSTRAINT qty_max CHECK (qty <= 100),"
      " other int CONSTRAINT other_range CHECK (other > 1 AND other < 5));"
      "INSERT INTO stock VALUES (1, 80, 2);");
  OpenDatabase("shop");
  RunCases({{"use :shop:stock", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  FieldDescription described;
  // The order matters: field 1 is asked for before field 0 has caused the constraints to be read,
  // and again afterwards, when the same call does find its record.
  driver.DescribeField(1, described, true);
  EXPECT_EQ(described.columnInfo, nullptr) << "with skip set only the first field reads the constraints";
  driver.DescribeField(0, described, true);
  EXPECT_EQ(described.name, "id");
  driver.DescribeField(1, described, true);
  ASSERT_NE(described.columnInfo, nullptr);
  EXPECT_EQ(described.columnInfo, driver.FindColumnInfo(1));
  const SQLColInfo &qty = *described.columnInfo;
  EXPECT_EQ(qty.minimum, "0");
  EXPECT_EQ(qty.minimumName, "qty_min");
  EXPECT_EQ(qty.maximum, "100");
  EXPECT_EQ(qty.maximumName, "qty_max");
  EXPECT_EQ(qty.required, 1);
  ASSERT_NE(driver.FindColumnInfo(2), nullptr) << "the field a check names has a record";
  // Joining both bounds tests them together, as the result is empty only if each of them is.
  EXPECT_EQ(driver.FindColumnInfo(2)->minimum + driver.FindColumnInfo(2)->maximum, "") << "two conditions are no bound";

  // Without a request the structure describes the table that the use command opened in the current
  // work area.
  CTableStructure *structure = NewTableStructure(nullptr);
  ISupports *field = structure->GetFieldObject(1);
  auto read = [&](const char *name) {
    uint32_t handle = 0;
    EXPECT_TRUE(GetIBDispatch(field)->FindMember(InternNameCopy(name), &handle, 0)) << name;
    CVar cell;
    CVar::Init(cell);
    GetIBDispatch(field)->GetValue(handle, cell);
    // Bounds are held as text and required as a number, so both kinds are turned into strings for
    // one form of comparison.
    std::string text = cell.tag == TAG_STRING ? CVar::GetText(cell) : std::to_string(cell.w0.n);
    CVar::Release(cell);
    return text;
  };
  EXPECT_EQ(read("minimum"), "0");
  EXPECT_EQ(read("maximum"), "100");
  EXPECT_EQ(read("required"), "1");
  EXPECT_FALSE(structure->IsModified());
  // Required and the default are the server's to keep unless the field
  // objects are made with the override.
  EXPECT_EQ(RaisedError([&] { WriteRequired(field, false); }), 282);
  // Set before the next field object is made, since the override counts at the making; the object
  // in field was made without it.
  structure->SetFieldObjectOverride(1);
  ISupports *other = structure->GetFieldObject(2);
  EXPECT_EQ(RaisedError([&] { WriteRequired(other, true); }), 0);
  EXPECT_EQ(structure->GetField(2).checks.required, 1);
  // Put back to its old value so that the save below has only the changed maximum to carry out.
  structure->GetField(2).checks.required = 0;
  other->Release();
  structure->GetField(1).checks.maximum = "90";
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  field->Release();
  structure->Release();
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_constraint WHERE conname = 'qty_max'"), (std::vector<std::string>{"0"}))
      << "the old maximum was dropped by its name";
  // The two untouched constraints are still there under their names, so the save replaced one
  // bound and did not rebuild the rest.
  EXPECT_EQ(Sql("SELECT count(*) FROM pg_constraint WHERE conname IN ('qty_min', 'other_range')"),
            (std::vector<std::string>{"2"}));
  EXPECT_NE(ExecuteSqlText(CurrentContext().databasesByName["SHOP"]->handle, "UPDATE stock SET qty = 95"), 0)
      << "the new maximum holds";
  PendingRuntimeError() = {};
}

TEST_F(PgDataDriverTest, TheOdbcProbeNamesTheServer) {
  if (!std::filesystem::exists(kPostgresOdbcDriver))
    GTEST_SKIP() << "ODBC tests skipped: the PostgreSQL ODBC driver (odbc-postgresql) is missing.";
  // Called for its effect alone: the sources must exist before the alias, which names one of them,
  // is opened.
  Sources();
  std::shared_ptr<SessionDatabase> odbc = OpenDatabase("pgodbc");
  CODBCDriver probe(odbc->handle);
  EXPECT_EQ(probe.IsFunctionSupported(45), 1) << "SQLGetInfo";
  std::string name;
  probe.GetDbmsName(name);
  EXPECT_EQ(name, "PostgreSQL");
  int32_t major = 0, minor = 0, release = 0;
  probe.GetDbmsVersion(major, minor, release);
  EXPECT_GE(major, 9);
  // A standard database has no ODBC connection: every answer reads "unsupported".
  std::shared_ptr<SessionDatabase> standard;
  for (const auto &d : CurrentContext().databases)
    if (d->standard) standard = d;
  ASSERT_TRUE(standard);
  // The same probe over a connection that is not ODBC. name still holds "PostgreSQL" from above,
  // so the empty text expected below shows that the call overwrites it.
  CODBCDriver none(standard->handle);
  EXPECT_EQ(none.IsFunctionSupported(45), 0);
  none.GetDbmsName(name);
  EXPECT_EQ(name, "");
}

// An ODBC source takes the kind of the server it reaches when the server's
// name is known; another stays a plain ODBC source.
TEST_F(PgDataDriverTest, AnOdbcSourceTakesTheKindOfItsServer) {
  // Both drivers are needed, as the cases below open one source through each.
  if (!std::filesystem::exists(kPostgresOdbcDriver) || !std::filesystem::exists(kSqliteOdbcDriver))
    GTEST_SKIP() << "ODBC tests skipped: an ODBC driver (odbc-postgresql, libsqliteodbc) is missing.";
  Sources();
  const struct {
    const char *alias;
    // PostgreSQL reached through ODBC is kind 2, not the 5 of the direct connection, and the
    // SQLite source is kind 7, the plain one.
    int32_t serverType;
  } cases[] = {{"pgodbc", 2}, {"liteodbc", 7}};
  for (const auto &c : cases) EXPECT_EQ(OpenDatabase(c.alias)->serverType, c.serverType) << c.alias;
}

}  // namespace

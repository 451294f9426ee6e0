// A PostgreSQL alias on the tests' private cluster: logins, table cursors
// keyed by the primary key with the update modes, transactions with
// savepoints, statements with parameters, stored procedures with in and
// out values, the catalogue, the SQL trace, cancelling, and the server's
// own texts reaching the caller.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/engine/tests/pg_cluster.h"
#include "platform/engine/tests/sql_fixture.h"

namespace {

class PgsqlAlias : public SqlTables {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    ASSERT_EQ(cluster.failure(), "");
    cluster.Sql(
        "DROP TABLE IF EXISTS parts, \"odd \"\"name\"\"\", notes CASCADE;"
        "DROP PROCEDURE IF EXISTS restock; DROP FUNCTION IF EXISTS price_of, fail_with, slow_parts;"
        "CREATE TABLE parts (id serial PRIMARY KEY, name varchar(20) NOT NULL UNIQUE, price double precision,"
        " added date, ok boolean);"
        "INSERT INTO parts (name, price, added, ok) VALUES ('bolt', 0.25, '2024-03-01', true),"
        " ('nut', 0.1, NULL, false), ('gear', 12.5, '2023-11-30', true);"
        "CREATE TABLE \"odd \"\"name\"\"\" (k int PRIMARY KEY, x text); INSERT INTO \"odd \"\"name\"\"\" VALUES (1, 'quoted');"
        "CREATE TABLE notes (line text);");
    configuration_ = "[DATABASES\\SHOP\\INFO]\nTYPE=PGSQL\nCONNINFO=host=" + cluster.socketDirectory() +
                     " dbname=postgres\n[DATABASES\\SHOP\\DB OPEN]\nUSER NAME=postgres\n";
    SqlTables::SetUp();
    ASSERT_EQ(Open(PgCluster::kPassword, &shop_), kEngOk) << Context(14);
  }

  const char *Configuration() override { return configuration_.c_str(); }

  // Opens the alias with the password as the "PASSWORD" open parameter.
  ENGResult Open(const std::string &password, ENGHandle *db) {
    EngineFieldDescriptor d{};
    std::strcpy(d.name, "PASSWORD");
    d.type = 1;
    d.offset = 0;
    d.length = uint16_t(password.size() + 1);
    return ENG_OP(EngineOpenDatabase)("shop", nullptr, 0, 0, nullptr, 1, &d, password.c_str(), db);
  }

  std::vector<std::string> Sql(const std::string &text) { return PgCluster::Get().Sql(text); }

  ENGHandle OpenTable(const char *name, uint32_t updateMode = 0) {
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, name, nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
        << Context(14);
    EXPECT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, updateMode), kEngOk);
    return c;
  }

  std::vector<uint8_t> Record(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    return std::vector<uint8_t>(p.recordSize);
  }

  std::string configuration_;
  ENGHandle shop_ = 0;
};

TEST_F(PgsqlAlias, ACursorSelectsEditsAppendsAndDeletes) {
  ENGHandle c = OpenTable("PARTS");
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|bolt|0.25|2024-03-01|T", "2|nut|0.1|NULL|F",
                                               "3|gear|12.5|2023-11-30|T"}));
  std::vector<EngineFieldDescriptor> d = Descriptors(c);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(std::vector<uint16_t>({d[0].type, d[1].type, d[2].type, d[3].type, d[4].type}),
            std::vector<uint16_t>({6, 1, 7, 2, 4}));
  EXPECT_EQ(d[1].units1, 20);

  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  double price = 0.15;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &price), kEngOk);
  int32_t date = 0;
  ASSERT_EQ(ENG_OP(EngineEncodeDate)(2, 29, 2024, &date), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 4, r.data(), &date), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);

  // A blank key is left to the server's default: the serial's next value, read back.
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "4|washer|NULL|NULL|NULL");

  // A changed key still names its row.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  int32_t id = 10;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "10|bolt|0.25|2024-03-01|T");
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "2|nut|0.15|2024-02-29|F");
  ENG_OP(EngineCloseHandle)(&c);

  EXPECT_EQ(Sql("SELECT id, name, price, added FROM parts ORDER BY id"),
            (std::vector<std::string>{"2|nut|0.15|2024-02-29", "3|gear|12.5|2023-11-30", "4|washer|NULL|NULL"}));
}

TEST_F(PgsqlAlias, ARollbackUndoesWorkAndSavepointsNest) {
  ENGHandle c = OpenTable("parts");
  std::vector<uint8_t> r = Record(c);
  ENGHandle outer = 0, inner = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 2, &outer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &inner), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  EXPECT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngNotApplicable) << "the inner level ends first";
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, inner, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngOk);
  EXPECT_EQ(Sql("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));

  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &outer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "spring"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  ASSERT_EQ(Run(shop_, "DELETE FROM parts WHERE price > 1"), kEngOk);
  // Others see nothing of it before the commit.
  EXPECT_EQ(Sql("SELECT count(*) FROM parts"), (std::vector<std::string>{"3"}));
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 2), kEngOk);
  EXPECT_EQ(Sql("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ENG_OP(EngineCloseHandle)(&c);
}

TEST_F(PgsqlAlias, UpdateModesCheckTheValuesRead) {
  struct Case {
    uint32_t mode;
    const char *otherChange;  // made by another program after the cursor read the row
    ENGResult result;
    std::vector<std::string> after;  // the other program's change to the price stays
  };
  const Case cases[] = {
      {0, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9"}},
      {1, "UPDATE parts SET price = 9 WHERE id = 1", kEngRecordChangedByAnother, {"bolt|9"}},
      {2, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9"}},
      {2, "UPDATE parts SET name = 'x' WHERE id = 1", kEngRecordChangedByAnother, {"x|0.25"}},
      {0, "DELETE FROM parts WHERE id = 1", kEngRecordGone, {}},
  };
  for (const Case &k : cases) {
    Sql("DELETE FROM parts WHERE id = 1; INSERT INTO parts VALUES (1, 'bolt', 0.25, '2024-03-01', true)");
    ENGHandle c = OpenTable("parts", k.mode);
    std::vector<uint8_t> r = Record(c);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    Sql(k.otherChange);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
    EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), k.result) << k.mode << " " << k.otherChange;
    EXPECT_EQ(Sql("SELECT name, price FROM parts WHERE id = 1"), k.after) << k.mode << " " << k.otherChange;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

// A locking fetch of a server row takes no lock (the update mode guards the
// write instead), so a release answers that none is held, for the one row
// and for all of them, and another cursor still writes the row.
TEST_F(PgsqlAlias, ALockingFetchHoldsNoLockToRelease) {
  ENGHandle c = OpenTable("parts", 2), other = OpenTable("parts", 2);
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 1, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 1, r.data(), nullptr), kEngOk);
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(c, 0), kEngNotLocked);
  EXPECT_EQ(ENG_OP(EngineReleaseRecordLock)(c, 1), kEngNotLocked);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(other, 1, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(other, 2, r.data(), "rivet"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(other, r.data(), 1), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&c);
  ENG_OP(EngineCloseHandle)(&other);
  EXPECT_EQ(Sql("SELECT name FROM parts WHERE id = 1"), std::vector<std::string>{"rivet"});
}

TEST_F(PgsqlAlias, LoginsAndProperties) {
  std::vector<std::string> traced;
  struct Trace {
    static uint32_t Record(uint32_t, uintptr_t data, void *record) {
      uint16_t length;
      std::memcpy(&length, static_cast<uint8_t *>(record) + 4, 2);
      reinterpret_cast<std::vector<std::string> *>(data)->push_back(
          std::string(static_cast<char *>(record) + 6, length));
      return 0;
    }
  };
  std::vector<uint8_t> buffer(8198);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, uintptr_t(&traced), uint16_t(buffer.size()), buffer.data(),
                                           &Trace::Record),
            kEngOk);
  ENGHandle db = 0;
  EXPECT_EQ(Open("wrong-secret", &db), kEngLogonFailed);
  EXPECT_NE(Context(14).find("password authentication failed for user \"postgres\""), std::string::npos)
      << Context(14);
  EXPECT_EQ(db, 0u);
  ASSERT_EQ(Open(PgCluster::kPassword, &db), kEngOk);
  ASSERT_FALSE(traced.empty());
  for (const std::string &t : traced) {
    EXPECT_EQ(t.find(PgCluster::kPassword), std::string::npos) << t;
    EXPECT_EQ(t.find("wrong-secret"), std::string::npos) << t;
  }
  ENG_OP(EngineCloseDatabase)(&db);

  char text[64] = {};
  uint16_t length = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, kPropDatabaseType, text, sizeof text, &length), kEngOk);
  EXPECT_STREQ(text, "PGSQL");
  uint16_t version = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, kPropDatabaseServerVersion, &version, 2, &length), kEngOk);
  EXPECT_GE(version, 12);
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, kPropDatabaseSchema, text, 14, &length), kEngOk);
  EXPECT_STREQ(text, "public");
  EXPECT_EQ(ENG_OP(EngineSetProperty)(shop_, kPropDatabaseServerVersion, 3), kEngReadOnlyProperty);
}

TEST_F(PgsqlAlias, TheTraceStopsWhenSwitchedOff) {
  std::vector<std::string> traced;
  struct Trace {
    static uint32_t Record(uint32_t, uintptr_t data, void *record) {
      uint16_t length;
      std::memcpy(&length, static_cast<uint8_t *>(record) + 4, 2);
      reinterpret_cast<std::vector<std::string> *>(data)->push_back(std::string(static_cast<char *>(record) + 6, length));
      return 0;
    }
  };
  std::vector<uint8_t> buffer(8198);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, uintptr_t(&traced), uint16_t(buffer.size()), buffer.data(),
                                           &Trace::Record),
            kEngOk);
  ASSERT_EQ(Run(shop_, "SELECT 'first' AS t"), kEngOk);
  EXPECT_NE(std::find(traced.begin(), traced.end(), "PREPARE SELECT 'first' AS t"), traced.end());
  ASSERT_EQ(ENG_OP(EngineSetProperty)(shop_, kPropDatabaseTraceFlags, 0), kEngOk);
  size_t before = traced.size();
  ASSERT_EQ(Run(shop_, "SELECT 'second' AS t"), kEngOk);
  EXPECT_EQ(traced.size(), before) << "flags 0 switch the trace off";
  ASSERT_EQ(ENG_OP(EngineSetProperty)(shop_, kPropDatabaseTraceFlags, 0xFFFF), kEngOk);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, 0, 0, nullptr, nullptr), kEngOk);
  ASSERT_EQ(Run(shop_, "SELECT 'third' AS t"), kEngOk);
  EXPECT_EQ(traced.size(), before) << "nor is anything traced once the callback goes";
}

TEST_F(PgsqlAlias, StatementsBindTheirValuesApartFromTheText) {
  ENGHandle s = 0, answer = 0;
  ASSERT_EQ(ENG_OP(EngineAllocateStatement)(shop_, 2, &s), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(
                s, "SELECT name, price FROM parts WHERE name <> '?' -- is it?\n AND (price > ? OR name = ?) ORDER BY id"),
            kEngOk)
      << Context(14);
  struct {
    int32_t limit;
    char name[24];
    int32_t nulls[2];
  } values{};
  std::vector<EngineFieldDescriptor> d(2);
  d[0].type = 6, d[0].offset = 0, d[0].length = 4, d[0].nullOffset = offsetof(decltype(values), nulls);
  d[1].type = 1, d[1].offset = offsetof(decltype(values), name), d[1].length = 24,
  d[1].nullOffset = offsetof(decltype(values), nulls) + 4;
  const struct {
    int32_t limit;
    const char *name;
    std::vector<std::string> rows;
  } cases[] = {
      {1, "nut", {"nut|0.1", "gear|12.5"}},
      {20, "x' OR '1'='1", {}},  // a value, never part of the statement
  };
  for (const auto &k : cases) {
    values.limit = k.limit;
    std::strcpy(values.name, k.name);
    values.nulls[0] = values.nulls[1] = 1;
    ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 2, d.data(), &values), kEngOk);
    ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
    EXPECT_EQ(Rows(answer), k.rows) << k.name;
    ENG_OP(EngineCloseHandle)(&answer);
  }
  char origin[293] = "price";
  uint16_t length = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(s, kPropStatementFieldOrigin, origin, sizeof origin, &length), kEngOk);
  EXPECT_STREQ(origin + 32, "parts");
  ASSERT_EQ(ENG_OP(EngineFreeStatement)(&s), kEngOk);

  std::vector<std::string> rows;
  ASSERT_EQ(Run(shop_, "UPDATE parts SET price = price * 2 WHERE ok"), kEngOk);
  ASSERT_EQ(Run(shop_, "SELECT name, price, added FROM parts WHERE ok ORDER BY price", &rows), kEngOk);
  EXPECT_EQ(rows, (std::vector<std::string>{"bolt|0.5|2024-03-01", "gear|25|2023-11-30"}));
  // A server answer is a copy: writes to it are refused.
  ASSERT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(shop_, 2, "SELECT name FROM parts", &answer), kEngOk);
  std::vector<uint8_t> r = Record(answer);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(answer, nullptr), kEngTableReadOnly);
  ENG_OP(EngineCloseHandle)(&answer);
}

TEST_F(PgsqlAlias, ServerErrorsReachTheCallerWithTheServersText) {
  Sql("CREATE FUNCTION fail_with(t text) RETURNS int LANGUAGE plpgsql AS $$"
      " BEGIN RAISE EXCEPTION 'stock too low: %', t USING DETAIL = 'ask the store'; END $$");
  EXPECT_EQ(Run(shop_, "SELECT fail_with('bolt')"), kEngSqlError);
  EXPECT_EQ(Context(14), "stock too low: bolt");
  // The native code is the server's own number of its state (P0001), a
  // decimal number as every server's; the state's text stays in the cause.
  EXPECT_EQ(Context(13), "16777248");
  EXPECT_EQ(Context(20), "SELECT fail_with('bolt')");
  EXPECT_EQ(StackEntry(2).second, "P0001: stock too low: bolt (ask the store)");
  int32_t native = 0;
  char cause[128] = "";
  ENG_OP(EngineGetErrorStackEntry)(2, &native, cause);
  EXPECT_EQ(native, 16777248);

  EXPECT_EQ(Run(shop_, "INSERT INTO parts (name) VALUES ('bolt')"), kEngKeyViolation);
  EXPECT_NE(Context(14).find("duplicate key value violates unique constraint"), std::string::npos) << Context(14);
  EXPECT_EQ(Run(shop_, "SELEC 1"), kEngSqlError);
  EXPECT_NE(Context(14).find("syntax error"), std::string::npos) << Context(14);

  ENGHandle c = OpenTable("parts");
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "gear"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngKeyViolation);
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "missing", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngFileNotFound);
  EXPECT_EQ(Context(3), "missing");
  // A failed statement inside a transaction spoils it; the rollback recovers.
  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk);
  EXPECT_EQ(Run(shop_, "SELECT fail_with('x')"), kEngSqlError);
  EXPECT_EQ(Run(shop_, "SELECT 1"), kEngSqlError);
  EXPECT_EQ(Context(13), "33685826") << "state 25P02";
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 2), kEngOk);
  EXPECT_EQ(Run(shop_, "SELECT 1"), kEngOk);
}

TEST_F(PgsqlAlias, StoredProceduresTakeAndGiveValues) {
  Sql("CREATE PROCEDURE restock(p_id int, INOUT p_qty int, OUT p_note varchar(20)) LANGUAGE plpgsql AS $$"
      " BEGIN p_qty := p_qty * 2; SELECT name || '!' INTO p_note FROM parts WHERE id = p_id; END $$;"
      "CREATE FUNCTION price_of(p_id int) RETURNS double precision LANGUAGE sql AS"
      " 'SELECT price FROM parts WHERE id = p_id';");
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureListCursor)(shop_, nullptr, 0, 0, &list), kEngOk) << Context(14);
  std::vector<std::string> procedures;
  EngineProcedureListRecord p{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &p, nullptr) == kEngOk)
    procedures.push_back(std::string(p.name) + ":" + std::to_string(uint16_t(p.parameters)) + ":" +
                         std::to_string(uint16_t(p.kind)));
  EXPECT_EQ(procedures, (std::vector<std::string>{"public.price_of:2:2", "public.restock:3:1"}));
  ENG_OP(EngineCloseHandle)(&list);

  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "restock", 0, 0, &list), kEngOk);
  std::vector<EngineProcedureParameter> params(3);
  for (EngineProcedureParameter &d : params) ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &d, nullptr), kEngOk);
  ENG_OP(EngineCloseHandle)(&list);
  EXPECT_EQ(std::string(params[0].name) + ":" + std::to_string(uint32_t(params[0].kind)) + ":" +
                std::to_string(uint16_t(params[0].type)),
            "p_id:1:6");
  EXPECT_EQ(uint32_t(params[1].kind), 3u);
  EXPECT_EQ(uint32_t(params[2].kind), 2u);
  EXPECT_EQ(uint16_t(params[2].type), 1);
  EXPECT_EQ(uint16_t(params[2].length), 255) << "the server keeps no width for a parameter";

  std::vector<uint8_t> values(params[2].nullOffset + 4u, 0);
  int32_t id = 3, quantity = 21, present = 1;
  std::memcpy(values.data() + params[0].valueOffset, &id, 4);
  std::memcpy(values.data() + params[0].nullOffset, &present, 4);
  std::memcpy(values.data() + params[1].valueOffset, &quantity, 4);
  std::memcpy(values.data() + params[1].nullOffset, &present, 4);
  ENGHandle s = 0;
  ASSERT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "RESTOCK", 3, params.data(), values.data(), &s), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk) << Context(14);
  int32_t doubled = 0, indicator = 0;
  std::memcpy(&doubled, values.data() + params[1].valueOffset, 4);
  EXPECT_EQ(doubled, 42);
  EXPECT_STREQ(reinterpret_cast<char *>(values.data() + params[2].valueOffset), "gear!");
  std::memcpy(&indicator, values.data() + params[2].nullOffset, 4);
  EXPECT_EQ(indicator, 1);
  // No such part: the out value comes back null.
  id = 99;
  std::memcpy(values.data() + params[0].valueOffset, &id, 4);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk);
  std::memcpy(&indicator, values.data() + params[2].nullOffset, 4);
  EXPECT_EQ(indicator, -1);
  ENG_OP(EngineFreeStatement)(&s);

  // A function's result is its first parameter, kind 4.
  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "public.price_of", 0, 0, &list), kEngOk);
  std::vector<EngineProcedureParameter> fn(2);
  for (EngineProcedureParameter &d : fn) ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &d, nullptr), kEngOk);
  ENG_OP(EngineCloseHandle)(&list);
  EXPECT_EQ(uint32_t(fn[0].kind), 4u);
  EXPECT_EQ(uint16_t(fn[0].type), 7);
  std::vector<uint8_t> fv(fn[1].nullOffset + 4u, 0);
  id = 3;
  std::memcpy(fv.data() + fn[1].valueOffset, &id, 4);
  std::memcpy(fv.data() + fn[1].nullOffset, &present, 4);
  ASSERT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "price_of", 2, fn.data(), fv.data(), &s), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk) << Context(14);
  double price = 0;
  std::memcpy(&price, fv.data() + fn[0].valueOffset, 8);
  EXPECT_EQ(price, 12.5);
  ENG_OP(EngineFreeStatement)(&s);

  EXPECT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "nothing", 0, 0, &list), kEngFileNotFound);
}

TEST_F(PgsqlAlias, TheCancelCallbackStopsALongStatement) {
  struct Cancel {
    static uint32_t Ask(uint32_t, uintptr_t calls, void *) {
      ++*reinterpret_cast<int *>(calls);
      return 2;
    }
  };
  int calls = 0;
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, uintptr_t(&calls), 0, nullptr, &Cancel::Ask), kEngOk);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(shop_, "SELECT pg_sleep(30)"), kEngStatementCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Context(13), "67371461") << "state 57014";
  EXPECT_EQ(Run(shop_, "SELECT 1"), kEngOk) << "the connection stays usable";
}

TEST_F(PgsqlAlias, CatalogueQuotedNamesAndForgottenColumns) {
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, nullptr, &list), kEngOk) << Context(14);
  std::vector<std::string> names;
  EngineTableListRecord t{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr) == kEngOk)
    names.push_back(std::string(t.name) + ":" + std::to_string(int32_t(t.recordCount)));
  EXPECT_EQ(names, (std::vector<std::string>{"notes:0", "odd \"name\":1", "parts:3"}));
  ENG_OP(EngineCloseHandle)(&list);
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, "P*", &list), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(list, &count), kEngOk);
  EXPECT_EQ(count, 1u);
  // An index on an expression has no key fields to name.
  Sql("CREATE INDEX lowname ON parts (lower(name) DESC)");
  ENGHandle indexed = OpenTable("parts");
  EXPECT_EQ(Indexes(indexed), (std::vector<std::string>{"parts_pkey:P1", "lowname:", "parts_name_key:U2"}));
  ENG_OP(EngineCloseHandle)(&indexed);
  ENG_OP(EngineCloseHandle)(&list);

  ENGHandle c = OpenTable("odd \"name\"");
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|quoted"}));
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  int32_t k = 2;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &k), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "it's"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(Sql("SELECT x FROM \"odd \"\"name\"\"\" ORDER BY k"), (std::vector<std::string>{"quoted", "it's"}));

  // A table without a primary key is read, never written: its rows have no lasting name.
  Sql("INSERT INTO notes VALUES ('one')");
  c = OpenTable("notes");
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"one"}));
  r = Record(c);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngTableReadOnly);
  ENG_OP(EngineCloseHandle)(&c);

  // Columns are known from the first open until the engine is told to forget them.
  c = OpenTable("parts");
  ENG_OP(EngineCloseHandle)(&c);
  Sql("ALTER TABLE parts ADD COLUMN stock int DEFAULT 5");
  c = OpenTable("parts");
  EXPECT_EQ(Descriptors(c).size(), 5u);
  ENG_OP(EngineCloseHandle)(&c);
  ASSERT_EQ(ENG_OP(EngineOrdinal1229)(shop_, "PARTS"), kEngOk);
  c = OpenTable("parts");
  EXPECT_EQ(Rows(c).front(), "1|bolt|0.25|2024-03-01|T|5");
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

namespace {

TEST_F(PgsqlAlias, CachedUpdatesApplyAndAbandon) {
  ENGHandle c = OpenTable("parts"), same = c;
  ASSERT_EQ(ENG_OP(EngineOrdinal1162)(&same), kEngOk);
  EXPECT_EQ(same, c) << "the cursor keeps its handle";
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|screw|0.25|2024-03-01|T", "3|gear|12.5|2023-11-30|T",
                                               "NULL|washer|NULL|NULL|NULL"}));
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(ENG_OP(EngineFetchPriorRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "NULL|washer|NULL|NULL|NULL");
  ASSERT_EQ(ENG_OP(EngineFetchPriorRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "3|gear|12.5|2023-11-30|T");
  EXPECT_EQ(Sql("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"bolt", "nut", "gear"}))
      << "nothing reaches the server before the changes are applied";

  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 3), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 0), kEngOk);
  EXPECT_EQ(Sql("SELECT id, name FROM parts ORDER BY id"), (std::vector<std::string>{"1|screw", "3|gear", "4|washer"}));
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|screw|0.25|2024-03-01|T", "3|gear|12.5|2023-11-30|T",
                                               "4|washer|NULL|NULL|NULL"}));

  // Abandoned changes go, and the rows are read again.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 1), kEngOk);
  EXPECT_EQ(Rows(c).size(), 3u);

  // A change another user made since the row was read stops the apply
  // (update mode 1); the changes stay pending for the caller to retry.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  Sql("UPDATE parts SET price = 7 WHERE id = 1");
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal1164)(c, 3), kEngRecordChangedByAnother);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 2), kEngOk);
  EXPECT_EQ(Rows(c).front(), "1|pin|0.25|2024-03-01|T");
  ASSERT_EQ(ENG_OP(EngineOrdinal1163)(&same), kEngOk);
  EXPECT_EQ(Rows(c).front(), "1|screw|7|2024-03-01|T");
  EXPECT_EQ(ENG_OP(EngineOrdinal1164)(c, 3), kEngNotApplicable);
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

namespace {

TEST_F(PgsqlAlias, AnIndexNameTheServerUsesIsAnIndexThatExists) {
  ENGHandle c = OpenTable("PARTS");
  ExpectIndexNamesTakenAreRefused(c, "parts");
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

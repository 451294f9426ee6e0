// An ODBC alias over the PostgreSQL ODBC driver on the tests' private
// cluster: a cursor's edits, appends and deletes reach the server, a
// rollback undoes them, the server's text reaches the caller, a refused
// login says why, and "ODBC32.DLL" recognises the server by the token.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/engine/tests/odbc_sources.h"
#include "platform/engine/tests/pg_cluster.h"
#include "platform/engine/tests/sql_fixture.h"
#include "platform/win32/kernel/module.h"

namespace {

// The data source "pgshop" over the cluster's socket directory.
const OdbcSources &Sources() {
  // A function-local static is built on the first call and shared by each later one, so the two
  // settings files are written once and the environment variables are set at that moment. Its
  // destructor removes the directory when the program ends.
  static OdbcSources sources(
      [](const std::string &) { return std::string("[PostgreSQL test]\nDriver=") + kPostgresOdbcDriver + "\n"; },
      [](const std::string &) {
        // A Servername that is a directory path makes the PostgreSQL client connect through the
        // Unix socket there rather than over TCP. The user and password are absent on purpose to
        // this text: the user comes from Configuration and the password from Open.
        return "[pgshop]\nDriver=PostgreSQL test\nServername=" + PgCluster::Get().socketDirectory() +
               "\nPort=5432\nDatabase=postgres\n";
      });
  return sources;
}

// Each test starts with three known rows in oparts and an open database in shop_. Tests act
// through the engine's handles and check the outcome through Sql, which asks the server directly,
// so an expectation shows what the server holds and not what a cursor remembers.
class OdbcPgsqlAlias : public SqlTables {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    // GTEST_SKIP returns from SetUp and the test body is not run, so nothing below is reached
    // without a server and a driver.
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    if (!std::filesystem::exists(kPostgresOdbcDriver))
      GTEST_SKIP() << "ODBC tests skipped: the PostgreSQL ODBC driver (odbc-postgresql) is missing.";
    // Missing software skips the test, but a cluster that is installed and reports a failure fails
    // it.
    ASSERT_EQ(cluster.failure(), "");
    // The driver manager finds its files through environment variables, so they must be set before
    // the first open through ODBC.
    Sources();
    // The cluster is shared by the tests, so what any of them creates (onotes, orestock, oprice,
    // oparts_from) is dropped here too. A test that adds a table or routine of its own needs it in
    // this list, or its CREATE fails when run again on the same cluster.
    cluster.Sql(
        "DROP TABLE IF EXISTS oparts, onotes; DROP PROCEDURE IF EXISTS orestock; DROP FUNCTION IF EXISTS oprice, oparts_from;"
        "CREATE TABLE oparts (id int PRIMARY KEY, name varchar(20) NOT NULL UNIQUE, price double precision, added date);"
        "INSERT INTO oparts VALUES (1, 'bolt', 0.25, '2024-03-01'), (2, 'nut', 0.1, NULL), (3, 'gear', 12.5, '2023-11-30');");
    SqlTables::SetUp();
    ASSERT_EQ(Open(PgCluster::kPassword, &shop_), kEngOk) << Context(14);
  }

  const char *Configuration() override {
    return "[DATABASES\\PGSHOP\\INFO]\nTYPE=ODBC\nDSN=pgshop\n[DATABASES\\PGSHOP\\DB OPEN]\nUSER NAME=postgres\n";
  }

  // Logs in with the password as the single optional field: one descriptor says where the value
  // lies, and password.c_str() is the buffer it describes. The zeroed descriptor leaves the
  // value's offset at 0, the start of that buffer.
  ENGResult Open(const std::string &password, ENGHandle *db) {
    EngineFieldDescriptor d{};
    std::strcpy(d.name, "PASSWORD");
    d.type = 1;
    // The length counts the terminating zero, so a password of 8 characters gives 9.
    d.length = uint16_t(password.size() + 1);
    return ENG_OP(EngineOpenDatabase)("pgshop", nullptr, 0, 0, nullptr, 1, &d, password.c_str(), db);
  }

  // Runs outside shop_'s session, which is why a change made in an open transaction on shop_ is
  // not visible through it.
  std::vector<std::string> Sql(const std::string &text) { return PgCluster::Get().Sql(text); }

  // Gives a zeroed buffer of the size the cursor reports for a record. A function that returns a
  // value cannot use ASSERT, so a failed call is recorded with EXPECT and the buffer comes back
  // empty.
  std::vector<uint8_t> Record(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    return std::vector<uint8_t>(p.recordSize);
  }

  ENGHandle shop_ = 0;
};

TEST_F(OdbcPgsqlAlias, ACursorSelectsEditsAppendsAndDeletesAndARollbackUndoes) {
  ENGHandle c = 0;
  // The name is given in capitals while the server holds it in lower case, so this open also
  // checks that the case of a table name does not matter.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "OPARTS", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
      << Context(14);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|bolt|0.25|2024-03-01", "2|nut|0.1|NULL", "3|gear|12.5|2023-11-30"}));
  std::vector<std::string> indexes = Indexes(c);
  // Sorted because the order in which the indexes are listed is not part of the check. Here U2 is
  // the unique index on field 2, name, and P1 the primary key on field 1, id.
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<std::string>{"oparts_name_key:U2", "oparts_pkey:P1"}));
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  // From before the first row, a distance of 2 lands on the second one, nut. Its price goes from
  // 0.1 to 0.15 below.
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  double price = 0.15;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &price), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  // The buffer still holds nut's values. Without this reset the appended row would carry nut's
  // price, and the check below expects NULL.
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  int32_t id = 7;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  // With no record buffer given, the delete acts on the row the cursor stands on, which the rewind
  // and fetch have made bolt.
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT id, name, price FROM oparts ORDER BY id"),
            (std::vector<std::string>{"2|nut|0.15", "3|gear|12.5", "7|washer|NULL"}));

  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  // Bolt is gone by now, so the first row is nut with id 2, the row the next checks ask for.
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT name FROM oparts WHERE id = 2"), (std::vector<std::string>{"nut"})) << "not yet committed";
  // Ending with 2 undoes the work: screw is dropped and the server still has nut. The edits made
  // before the transaction began stay.
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 2), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT name FROM oparts ORDER BY id"), (std::vector<std::string>{"nut", "gear", "washer"}));
  ENG_OP(EngineCloseHandle)(&c);
}

TEST_F(OdbcPgsqlAlias, UpdateModesCheckTheValuesRead) {
  // In mode 1 a change to any column the cursor read refuses the edit, even a column the edit
  // leaves alone. In mode 2 the changed price does not matter: the name becomes pin and the other
  // program's 9 survives, since the old 0.25 is not written back. The last case writes a new
  // version of the row with equal values and is accepted, so values are compared and not row
  // versions.
  struct Case {
    uint32_t mode;
    const char *otherChange;  // made by another program after the cursor read the row
    ENGResult result;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {1, "UPDATE oparts SET price = 9 WHERE id = 1", kEngRecordChangedByAnother, {"bolt|9"}},
      {2, "UPDATE oparts SET price = 9 WHERE id = 1", kEngOk, {"pin|9"}},
      {1, "UPDATE oparts SET added = NULL WHERE id = 1", kEngRecordChangedByAnother, {"bolt|0.25"}},
      {1, "UPDATE oparts SET added = added WHERE id = 1", kEngOk, {"pin|0.25"}},
  };
  for (const Case &k : cases) {
    // Puts the row back to its first state, so that no case depends on the one before.
    Sql("DELETE FROM oparts WHERE id = 1; INSERT INTO oparts VALUES (1, 'bolt', 0.25, '2024-03-01')");
    ENGHandle c = 0;
    ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "oparts", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk);
    ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, k.mode), kEngOk);
    std::vector<uint8_t> r = Record(c);
    // The test counts on id 1 being the first row given, although it was inserted last.
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    // The other change has to fall between the fetch and the modify: earlier and the cursor would
    // read the new values, later and there would be nothing to detect.
    Sql(k.otherChange);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
    // EXPECT lets the remaining cases run after a mismatch and the cursor still be closed.
    EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), k.result) << k.mode << " " << k.otherChange << ": " << Context(14);
    EXPECT_EQ(Sql("SELECT name, price FROM oparts WHERE id = 1"), k.after) << k.mode << " " << k.otherChange;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

TEST_F(OdbcPgsqlAlias, ServerTextsLoginsAndTheToken) {
  ENGHandle answer = 0;
  // The id 9 is free; it is the name bolt that breaks the UNIQUE constraint. A violation of a
  // unique column therefore gives the same result code as one of the primary key.
  EXPECT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(shop_, 2, "INSERT INTO oparts VALUES (9, 'bolt')", &answer),
            kEngKeyViolation);
  EXPECT_NE(Context(14).find("duplicate key value violates unique constraint"), std::string::npos) << Context(14);

  // Logins never reach the SQL trace: the connection is traced by its data source and server only.
  std::vector<std::string> traced;
  struct Trace {
    // The text's length is a 16-bit number at offset 4 and the text starts at offset 6. The length
    // is used rather than a terminating zero, and data carries the address of the vector to fill.
    static uint32_t Record(uint32_t, uintptr_t data, void *record) {
      uint16_t length;
      std::memcpy(&length, static_cast<uint8_t *>(record) + 4, 2);
      reinterpret_cast<std::vector<std::string> *>(data)->push_back(std::string(static_cast<char *>(record) + 6, length));
      return 0;
    }
  };
  // The 6 bytes before the text leave 8192 for the text itself.
  std::vector<uint8_t> buffer(8198);
  // Registered before the logins below, so that whatever is traced while connecting is caught.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, uintptr_t(&traced), uint16_t(buffer.size()), buffer.data(),
                                           &Trace::Record),
            kEngOk);
  ENGHandle db = 0;
  // The semicolon and UID would name another user if the password were split as connection string
  // text. The refusal must name postgres, which shows that the whole text was taken as the
  // password.
  EXPECT_EQ(Open("not-the-password;UID=other", &db), kEngLogonFailed);
  EXPECT_NE(Context(14).find("password authentication failed for user \"postgres\""), std::string::npos)
      << Context(14);
  ASSERT_EQ(Open(PgCluster::kPassword, &db), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(db, 2, "SELECT 1", &answer), kEngOk);
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineCloseDatabase)(&db);
  // The callback points at traced and buffer, both locals, so it must be removed before the test
  // returns.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, 0, 0, nullptr, nullptr), kEngOk);
  // Proves that the trace was recording; with an empty list the loop below would pass without
  // checking anything.
  EXPECT_NE(std::find(traced.begin(), traced.end(), "SELECT 1"), traced.end());
  for (const std::string &t : traced) {
    EXPECT_EQ(t.find(PgCluster::kPassword), std::string::npos) << t;
    EXPECT_EQ(t.find("not-the-password"), std::string::npos) << t;
  }

  uint32_t token = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, 0x4040003, &token, sizeof token, nullptr), kEngOk) << Context(14);
  HMODULE odbc32 = LoadLibraryA("ODBC32.DLL");
  ASSERT_NE(odbc32, nullptr);
  // The token read above is passed as SQLGetInfo's connection handle, so the first parameter is
  // declared with the token's 32 bits.
  auto getInfo = reinterpret_cast<int16_t (*)(uint32_t, uint16_t, void *, int16_t, int16_t *)>(
      GetProcAddress(odbc32, "SQLGetInfo"));
  ASSERT_NE(getInfo, nullptr);
  char name[255] = "";
  int16_t written = 0;
  constexpr uint16_t kDbmsName = 17;
  // Zero is plain success. A name cut short to fit the buffer would give another code and fail
  // here.
  ASSERT_EQ(getInfo(token, kDbmsName, name, sizeof name, &written), 0);
  EXPECT_EQ(std::string(name), "PostgreSQL");
  FreeLibrary(odbc32);
}

// A procedure with in, in/out and out values, a function's result and a
// function's rows through the data source; a procedure of no such name is
// 0x2301.
TEST_F(OdbcPgsqlAlias, StoredProceduresTakeAndGiveValues) {
  // orestock doubles p_qty in place and sets p_note to the part's name with an exclamation mark.
  // When no part has the id, SELECT INTO leaves p_note null, which the second execution relies on.
  Sql("CREATE PROCEDURE orestock(p_id int, INOUT p_qty int, OUT p_note varchar(20)) LANGUAGE plpgsql AS $$"
      " BEGIN p_qty := p_qty * 2; SELECT name || '!' INTO p_note FROM oparts WHERE id = p_id; END $$;"
      "CREATE FUNCTION oprice(p_id int) RETURNS double precision LANGUAGE sql AS"
      " 'SELECT price FROM oparts WHERE id = p_id';"
      "CREATE FUNCTION oparts_from(p_id int) RETURNS TABLE(i int, n varchar) LANGUAGE sql AS"
      " 'SELECT id, name FROM oparts WHERE id >= p_id ORDER BY id';");
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "ORESTOCK", 0, 0, &list), kEngOk) << Context(14);
  std::vector<EngineProcedureParameter> params(3);
  // Each row of the list is itself a parameter description, fetched straight into the struct that
  // is later handed to EnginePrepareStoredProcedure.
  for (EngineProcedureParameter &d : params) ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &d, nullptr), kEngOk);
  EngineProcedureParameter extra{};
  // A fourth fetch must fail, which shows that the list has exactly three entries.
  EXPECT_NE(ENG_OP(EngineFetchNextRecord)(list, 0, &extra, nullptr), kEngOk);
  ENG_OP(EngineCloseHandle)(&list);
  std::vector<std::string> described;
  for (const EngineProcedureParameter &d : params)
    described.push_back(std::to_string(d.number) + ":" + d.name + ":" + std::to_string(uint32_t(d.kind)) + ":" +
                        std::to_string(uint16_t(d.type)));
  // Each text is number, name, kind and type. The kinds seen are 1 for in, 3 for in/out and 2 for
  // out; the types are 6 for int and 1 for varchar.
  EXPECT_EQ(described, (std::vector<std::string>{"1:p_id:1:6", "2:p_qty:3:6", "3:p_note:2:1"}));

  // The offsets come from the descriptions. The last parameter's 4-byte null indicator is taken to
  // end the layout, so its offset plus 4 is the size of the whole buffer.
  std::vector<uint8_t> values(params[2].nullOffset + 4u, 0);
  int32_t id = 3, quantity = 21, present = 1, indicator = 0;
  std::memcpy(values.data() + params[0].valueOffset, &id, 4);
  // Each value has an indicator beside it: 1 is set here for a value that is present, and -1 is
  // read back below for a null.
  std::memcpy(values.data() + params[0].nullOffset, &present, 4);
  std::memcpy(values.data() + params[1].valueOffset, &quantity, 4);
  std::memcpy(values.data() + params[1].nullOffset, &present, 4);
  ENGHandle s = 0;
  // The statement keeps using this buffer: executing takes no values, reads the inputs from here
  // and writes the outputs back here. The vector must not be resized or destroyed until the
  // statement is freed.
  ASSERT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "orestock", 3, params.data(), values.data(), &s), kEngOk)
      << Context(14);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk) << Context(14);
  int32_t doubled = 0;
  std::memcpy(&doubled, values.data() + params[1].valueOffset, 4);
  // 21 doubled; part 3 is gear, hence the text below.
  EXPECT_EQ(doubled, 42);
  EXPECT_STREQ(reinterpret_cast<char *>(values.data() + params[2].valueOffset), "gear!");
  // Again inside a transaction, with no such part: the out value comes back null.
  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk);
  // Changing the buffer is enough to run the prepared statement with another id. p_qty is not
  // reset, so it goes in as the 42 left by the first run and comes out as 84.
  id = 99;
  std::memcpy(values.data() + params[0].valueOffset, &id, 4);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 0), kEngOk) << Context(14);
  std::memcpy(&indicator, values.data() + params[2].nullOffset, 4);
  EXPECT_EQ(indicator, -1);
  std::memcpy(&doubled, values.data() + params[1].valueOffset, 4);
  EXPECT_EQ(doubled, 84);
  ENG_OP(EngineFreeStatement)(&s);

  // A function's result is its parameter 0, kind 4.
  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "public.oprice", 0, 0, &list), kEngOk)
      << Context(14);
  std::vector<EngineProcedureParameter> fn(2);
  for (EngineProcedureParameter &d : fn) ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &d, nullptr), kEngOk);
  ENG_OP(EngineCloseHandle)(&list);
  // The result comes first in the list, before p_id; type 7 is the double precision value.
  EXPECT_EQ(std::to_string(fn[0].number) + ":" + std::to_string(uint32_t(fn[0].kind)) + ":" + std::to_string(uint16_t(fn[0].type)),
            "0:4:7");
  std::vector<uint8_t> fv(fn[1].nullOffset + 4u, 0);
  id = 3;
  std::memcpy(fv.data() + fn[1].valueOffset, &id, 4);
  std::memcpy(fv.data() + fn[1].nullOffset, &present, 4);
  // The count of 2 includes the result, which needs its place in the buffer like any other
  // parameter.
  ASSERT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "oprice", 2, fn.data(), fv.data(), &s), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, nullptr), kEngOk) << Context(14);
  double price = 0;
  std::memcpy(&price, fv.data() + fn[0].valueOffset, 8);
  // 12.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(price, 12.5);
  ENG_OP(EngineFreeStatement)(&s);

  // The rows a function gives are the call's answer.
  ASSERT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "oparts_from", 0, 0, &list), kEngOk)
      << Context(14);
  EngineProcedureParameter from{};
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &from, nullptr), kEngOk);
  EXPECT_NE(ENG_OP(EngineFetchNextRecord)(list, 0, &extra, nullptr), kEngOk) << "the answer's columns are no parameters";
  ENG_OP(EngineCloseHandle)(&list);
  std::vector<uint8_t> fromValues(from.nullOffset + 4u, 0);
  id = 2;
  std::memcpy(fromValues.data() + from.valueOffset, &id, 4);
  std::memcpy(fromValues.data() + from.nullOffset, &present, 4);
  ASSERT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "oparts_from", 1, &from, fromValues.data(), &s), kEngOk);
  ENGHandle answer = 0;
  // Unlike the calls above, this one passes a handle to receive a cursor, because the function
  // gives rows and not output values.
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"2|nut", "3|gear"}));
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);

  EXPECT_EQ(ENG_OP(EngineOpenStoredProcedureParameterListCursor)(shop_, "nothing", 0, 0, &list), kEngFileNotFound);
  EXPECT_EQ(ENG_OP(EnginePrepareStoredProcedure)(shop_, "nothing", 0, nullptr, nullptr, &s), kEngFileNotFound);
}

TEST_F(OdbcPgsqlAlias, TheCancelCallbackStopsALongStatement) {
  struct Cancel {
    // Counts the call through the address given at registration and answers 2, which asks for the
    // statement to be stopped.
    static uint32_t Ask(uint32_t, uintptr_t calls, void *) {
      ++*reinterpret_cast<int *>(calls);
      return 2;
    }
  };
  int calls = 0;
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, uintptr_t(&calls), 0, nullptr, &Cancel::Ask), kEngOk);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(shop_, "SELECT pg_sleep(30)"), kEngStatementCancelled) << Context(14);
  // The sleep alone would take 30 seconds, so ending within 20 shows that it was cut short, with
  // ample room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Run(shop_, "SELECT 1"), kEngOk) << "the connection stays usable";
  // The callback holds the address of the local calls, so it is removed before that goes out of
  // scope.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, 0, 0, nullptr, nullptr), kEngOk);
}

// A key left blank is made by the server and read back through the
// statement's RETURNING clause; texts reach the server as UTF-8.
TEST_F(OdbcPgsqlAlias, AppendsReadBackTheKeyTheServerMadeAndTextsAreConverted) {
  // The first row is written past the engine in UTF-8, where C3 A9 is one accented letter. The
  // cursor must give it as the single byte E9.
  Sql("CREATE TABLE onotes (id serial PRIMARY KEY, line varchar(20));"
      "INSERT INTO onotes (line) VALUES ('caf\xC3\xA9');");
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "onotes", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
      << Context(14);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|caf\xE9"}));
  std::vector<uint8_t> r = Record(c);
  // In Windows-1252 the byte 80 is the euro sign, while in Latin-1 it is a control character. The
  // server must end up with E2 82 AC, which tells the two conversions apart.
  for (const char *line : {"cr\xE8me \x80", "second"}) {
    // Clears the id as well, so the server's sequence numbers the rows 2 and 3.
    ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), line), kEngOk);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  }
  // After an append the cursor stands on the new row. Fetching it again works only if the cursor
  // learned the key 3, which was never put into the buffer.
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "3|second");
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(Sql("SELECT id, line FROM onotes ORDER BY id"),
            (std::vector<std::string>{"1|caf\xC3\xA9", "2|cr\xC3\xA8me \xE2\x82\xAC", "3|second"}));
}

}  // namespace

namespace {

TEST_F(OdbcPgsqlAlias, AnIndexNameTheServerUsesIsAnIndexThatExists) {
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "oparts", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngOk)
      << Context(14);
  // PostgreSQL keeps index names unique within a schema and in one namespace with its tables, so a
  // name can be taken even when this table has no index so called.
  ExpectIndexNamesTakenAreRefused(c, "oparts");
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

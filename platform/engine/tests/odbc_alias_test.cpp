// An ODBC alias over the SQLite ODBC driver: a data source written into an
// odbc.ini of the test's own (never the system's), its table read and
// written through keyset cursors, transactions, the driver's own error
// texts, the catalogue, and the connection token that "ODBC32.DLL" takes.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/engine/tests/odbc_sources.h"
#include "platform/engine/tests/sql_fixture.h"
#include "platform/win32/kernel/module.h"

namespace {

// The data source "shop" over shop.sqlite in the settings' directory.
const OdbcSources &Sources() {
  // Built on the first call and kept for the rest of the process, so the tests share one
  // directory. The section name in the first text and the Driver= value in the second have to
  // match, because ODBC finds the driver by that name.
  static OdbcSources sources(
      [](const std::string &) { return std::string("[SQLite3 test]\nDriver=") + kSqliteOdbcDriver + "\n"; },
      [](const std::string &directory) {
        // The path has to equal file_ in the fixture: that is how the engine, through ODBC, and
        // Direct and Query, through SQLite itself, reach the same database.
        return "[shop]\nDriver=SQLite3 test\nDatabase=" + directory + "/shop.sqlite\n";
      });
  return sources;
}

// Reaches one SQLite file by two routes: shop_ goes through the engine and the ODBC driver, Direct
// and Query go straight to SQLite. A test changes data on one route and checks it on the other, so
// an error in the engine's conversion cannot hide behind the same error on reading back.
class OdbcAlias : public SqlTables {
 protected:
  // The order matters: the driver check returns before anything is created, the file is filled
  // before the engine connects to it, and the alias is opened last.
  void SetUp() override {
    if (!std::filesystem::exists(kSqliteOdbcDriver))
      GTEST_SKIP() << "ODBC tests skipped: the SQLite ODBC driver (libsqliteodbc) is missing.";
    file_ = Sources().directory() + "/shop.sqlite";
    // The directory outlives a single test, so the previous test's file is removed; otherwise
    // CREATE TABLE would fail on tables that exist already.
    std::filesystem::remove(file_);
    // The tests count on these rows: ids 1 to 3 in key order, one NULL date, and one price above
    // 1. The second table's name contains quotes, doubled here as SQL requires, for the catalogue
    // test.
    Direct("CREATE TABLE parts (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, price REAL, added DATE);"
           "INSERT INTO parts VALUES (1, 'bolt', 0.25, '2024-03-01'), (2, 'nut', 0.1, NULL),"
           " (3, 'gear', 12.5, '2023-11-30');"
           "CREATE TABLE \"odd \"\"name\"\"\" (x VARCHAR(10)); INSERT INTO \"odd \"\"name\"\"\" VALUES ('quoted');");
    SqlTables::SetUp();
    ASSERT_EQ(ENG_OP(EngineOpenDatabase)("shop", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &shop_), kEngOk)
        << Context(14);
  }

  // DSN=shop matches the section that Sources() writes. NOWHERE names a data source that has no
  // section there, so that a failing connection can be tested.
  const char *Configuration() override {
    return "[DATABASES\\SHOP\\INFO]\nTYPE=ODBC\nDSN=shop\n[DATABASES\\NOWHERE\\INFO]\nTYPE=ODBC\nDSN=nowhere\n";
  }

  // Runs statements on the file through a connection of its own, as another program would.
  void Direct(const std::string &text) {
    // The connection lasts for one call. Outside a transaction SQLite commits each statement as it
    // ends, so the changes are visible to the engine's connection when this returns.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    // SQLite runs the statements in turn and stops at the first error. The message stays null on
    // success, which sqlite3_free accepts.
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Gives each row as its columns joined by "|", with NULL spelled out, as in "2|nut|0.1|NULL".
  // The texts are SQLite's own, so a REAL of 9 reads "9.0" here, while the engine's Rows() shows a
  // whole number without decimals.
  std::vector<std::string> Query(const std::string &text) {
    std::vector<std::string> rows;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // SQLite takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through the untyped argument. Returning 0 lets the query go on; another value would abort
    // it.
    sqlite3_exec(
        db, text.c_str(),
        [](void *out, int n, char **values, char **) {
          std::string row;
          for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
          static_cast<std::vector<std::string> *>(out)->push_back(row);
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  // The caller closes the handle. The name is given in capitals although the table was created as
  // "parts", so each use also checks that the case of a table name does not matter.
  ENGHandle OpenParts(uint32_t updateMode = 0) {
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "PARTS", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
              kEngOk)
        << Context(14);
    // The mode decides which of the values read are compared when a row is modified;
    // UpdateModesCheckTheValuesRead shows the effect of 0, 1 and 2.
    EXPECT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, updateMode), kEngOk);
    return c;
  }

  // The size comes from the open cursor, so the buffer fits whichever table it is on. A buffer
  // from one table must not be used with a cursor on another.
  std::vector<uint8_t> Record(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    return std::vector<uint8_t>(p.recordSize);
  }

  std::string file_;
  // Opened by SetUp for each test; TheNativeHandleIsATokenOdbc32Takes closes it itself.
  ENGHandle shop_ = 0;
};

TEST_F(OdbcAlias, ACursorSelectsEditsAppendsAndDeletes) {
  ENGHandle c = OpenParts();
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|bolt|0.25|2024-03-01", "2|nut|0.1|NULL", "3|gear|12.5|2023-11-30"}));
  std::vector<EngineFieldDescriptor> d = Descriptors(c);
  ASSERT_EQ(d.size(), 4u);
  // The field types follow the declared columns: INTEGER gives 6, VARCHAR 1, REAL 7 and DATE 2.
  // The 20 of VARCHAR(20) arrives in units1.
  EXPECT_EQ(std::vector<uint16_t>({d[0].type, d[1].type, d[2].type, d[3].type}), std::vector<uint16_t>({6, 1, 7, 2}));
  EXPECT_EQ(d[1].units1, 20);

  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  // The beginning is a place before the first row, so a distance of 2 lands on the second row,
  // "nut".
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  double price = 0.15;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &price), kEngOk);
  int32_t date = 0;
  // The arguments are month, day, year: a leap day, expected back as 2024-02-29.
  ASSERT_EQ(ENG_OP(EngineEncodeDate)(2, 29, 2024, &date), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 4, r.data(), &date), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);

  // A row's key given, and one left to the data source, which is read back.
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  // An explicit key of 7 leaves a gap after 3. SQLite gives a row without a key the largest row id
  // plus one, so "pin" below must become 8 and not 4.
  int32_t id = 7;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  // The append leaves the cursor on the new row, so fetching the current record reads it back from
  // the data source. Fields that were not put come back as NULL.
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "7|washer|NULL|NULL");
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "8|pin|NULL|NULL");

  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  // The cursor keeps the place of the deleted row: reading it reports the row as gone, and the
  // next fetch goes on to id 2 without skipping a row.
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "2|nut|0.15|2024-02-29");
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  // Three rows at the start, two appended and one deleted leave four.
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  // Read over a separate connection, so this shows that the edits reached the file and not just
  // the cursor.
  EXPECT_EQ(Query("SELECT id, name, price, added FROM parts ORDER BY id"),
            (std::vector<std::string>{"2|nut|0.15|2024-02-29", "3|gear|12.5|2023-11-30", "7|washer|NULL|NULL",
                                      "8|pin|NULL|NULL"}));

  // A key that is not the row id is not made: a row left without it is refused and not kept.
  struct Case {
    const char *table;
    ENGResult result;
  };
  // SQLite lets a text primary key be NULL in an ordinary table, so there the engine has to report
  // the missing key itself. WITHOUT ROWID makes the key NOT NULL, so the data source refuses the
  // row and its error comes through.
  const Case cases[] = {{"CREATE TABLE tags (tag VARCHAR(10) PRIMARY KEY, n INTEGER)", kEngRequiredField},
                        {"CREATE TABLE tags (tag VARCHAR(10) PRIMARY KEY, n INTEGER) WITHOUT ROWID", kEngSqlError}};
  for (const Case &k : cases) {
    Direct(std::string("DROP TABLE IF EXISTS tags;") + k.table);
    ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "tags", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk);
    r = Record(c);
    ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
    // Only n is filled, with the 7 still in id; the key field, tag, is left out on purpose.
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), &id), kEngOk);
    EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), k.result) << k.table << ": " << Context(14);
    EXPECT_EQ(Query("SELECT count(*) FROM tags"), (std::vector<std::string>{"0"})) << k.table;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

// Texts are the engine's code page 1252 inside and UTF-8 in the data
// source: values both ways, statement texts and names; a character the
// code page lacks is refused rather than changed.
TEST_F(OdbcAlias, TextsAreConvertedBetweenTheCodePageAndTheDataSource) {
  // These bytes are UTF-8, as the file stores them. The engine's side of the test uses code page
  // 1252: e acute is C3 A9 here and E9 there, and the euro sign is E2 82 AC here and 80 there.
  Direct("CREATE TABLE \"caf\xC3\xA9\" (id INTEGER PRIMARY KEY, name VARCHAR(12));"
         "INSERT INTO \"caf\xC3\xA9\" VALUES (1, 'cr\xC3\xA8me'), (2, 'na\xC3\xAFve \xE2\x82\xAC');");
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "caf\xE9", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
      << Context(14);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|cr\xE8me", "2|na\xEFve \x80"}));
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "M\xFCller \xBD"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  // The literal is split before the last "e" because a hex escape takes every hex digit that
  // follows: \xE9e would be read as one number.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "br\xFBl\xE9" "e"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(Query("SELECT id, name FROM \"caf\xC3\xA9\" ORDER BY id"),
            (std::vector<std::string>{"1|br\xC3\xBBl\xC3\xA9" "e", "2|na\xC3\xAFve \xE2\x82\xAC", "3|M\xC3\xBCller \xC2\xBD"}));

  std::vector<std::string> rows;
  // The table name and the literal are both in code page 1252 inside the statement, so finding row
  // 2 shows that the whole text is converted.
  ASSERT_EQ(Run(shop_, "SELECT id FROM \"caf\xE9\" WHERE name = 'na\xEFve \x80'", &rows), kEngOk) << Context(14);
  EXPECT_EQ(rows, (std::vector<std::string>{"2"}));

  // CE A9 is the Greek capital omega, which code page 1252 lacks. The cursor is opened after this
  // insert, and the row is the fourth by id.
  Direct("INSERT INTO \"caf\xC3\xA9\" VALUES (4, '\xCE\xA9 ohm')");
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "caf\xE9", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk);
  r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 4, 0, r.data(), nullptr), kEngValueOutOfRange);
  EXPECT_EQ(Context(4), "name") << "the field is named";
  ENG_OP(EngineCloseHandle)(&c);
}

// A key the code page cannot spell keeps its row's place: the table opens,
// the other rows are read and written, and only reading that row is refused,
// naming the field.
TEST_F(OdbcAlias, ARowWhoseKeyTheCodePageLacksIsRefusedOnlyWhenRead) {
  // Keys sort by their UTF-8 bytes: "a" is 61, "z" is 7A and omega begins with CE. So the
  // unreadable row is third although its n is 2, and "z" is second.
  Direct("CREATE TABLE tags (k VARCHAR(8) PRIMARY KEY, n INTEGER);"
         "INSERT INTO tags VALUES ('a', 1), ('z', 3), ('\xCE\xA9', 2);");
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "tags", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
      << Context(14);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  // The row that cannot be read still counts; leaving it out would shift the places of the rows
  // after it.
  EXPECT_EQ(count, 3u);
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 3, 0, r.data(), nullptr), kEngValueOutOfRange);
  EXPECT_EQ(Context(4), "k") << "the field is named";
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk) << Context(14);
  EXPECT_EQ(RowText(c, r), "z|3");
  // Changing "z" and deleting "a" works in the same cursor that has just refused a row. The final
  // query finds the omega row untouched.
  int32_t n = 30;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), &n), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(Query("SELECT k, n FROM tags ORDER BY n"), (std::vector<std::string>{"\xCE\xA9|2", "z|30"}));
}

// A statement of the data source stops when the host's cancel callback
// answers 2; the connection stays usable.
TEST_F(OdbcAlias, TheCancelCallbackStopsALongStatement) {
  // A static member, because the callback has to be a plain function. The address of calls is
  // registered with it and comes back as the second argument.
  struct Cancel {
    static uint32_t Ask(uint32_t, uintptr_t calls, void *) {
      ++*reinterpret_cast<int *>(calls);
      return 2;
    }
  };
  int calls = 0;
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, uintptr_t(&calls), 0, nullptr, &Cancel::Ask), kEngOk);
  auto start = std::chrono::steady_clock::now();
  // Counts up to two billion, so that the statement is still running when the callback is asked.
  // The time limit below fails the test if it runs on instead of stopping.
  EXPECT_EQ(Run(shop_,
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000000000) SELECT count(*) FROM n"),
            kEngStatementCancelled)
      << Context(14);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // One answer of 2 is enough; the callback is not asked again for that statement.
  EXPECT_EQ(calls, 1);
  // The callback is still registered here, so this also shows that a short statement ends without
  // being cancelled.
  EXPECT_EQ(Run(shop_, "SELECT 1"), kEngOk) << "the connection stays usable";
  // Has to be unregistered before the test returns, since the callback writes to calls, a local
  // variable.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, 0, 0, nullptr, nullptr), kEngOk);
}

// EngineEndTransaction keeps the work when given 0 and undoes it when given 2. The inner level is
// undone and the outer kept, so the deletion is reversed but the new name "screw" stays.
TEST_F(OdbcAlias, ARollbackUndoesWorkAndSavepointsNest) {
  ENGHandle c = OpenParts();
  std::vector<uint8_t> r = Record(c);
  ENGHandle outer = 0, inner = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &outer), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &inner), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  // The refusal leaves both levels open, as the two ends that follow succeed in the right order.
  EXPECT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngNotApplicable) << "the inner level ends first";
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, inner, 2), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngOk) << Context(14);
  EXPECT_EQ(Query("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));

  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &outer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  int32_t id = 9;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "spring"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  // A statement run on the same connection joins the open transaction. It deletes only "gear" at
  // 12.5, as a NULL price is not above 1, and the rollback brings it back.
  ASSERT_EQ(Run(shop_, "DELETE FROM parts WHERE price > 1"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 2), kEngOk);
  EXPECT_EQ(Query("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));
  // The cursor stood on the appended "spring", which the rollback removed, so its current row is
  // gone.
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ENG_OP(EngineCloseHandle)(&c);
}

TEST_F(OdbcAlias, UpdateModesCheckTheValuesRead) {
  // Each case reads row 1, lets another connection change it, then modifies only the name through
  // the cursor.
  struct Case {
    uint32_t mode;
    const char *otherChange;  // made by another program after the cursor read the row
    ENGResult result;
    std::vector<std::string> after;  // the row then: the other program's change to the price stays
  };
  // Mode 0 finds the row by its key alone, mode 1 also compares the other values read, and mode 2
  // compares just the fields being changed. A price of 9.0 surviving a successful update shows
  // that only changed fields are written: the buffer still held 0.25.
  const Case cases[] = {
      {0, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9.0"}},
      {1, "UPDATE parts SET price = 9 WHERE id = 1", kEngRecordChangedByAnother, {"bolt|9.0"}},
      {2, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9.0"}},  // we change only the name
      {2, "UPDATE parts SET name = 'x' WHERE id = 1", kEngRecordChangedByAnother, {"x|0.25"}},
      {1, "UPDATE parts SET added = NULL WHERE id = 1", kEngRecordChangedByAnother, {"bolt|0.25"}},
      {0, "DELETE FROM parts WHERE id = 1", kEngRecordGone, {}},
  };
  for (const Case &k : cases) {
    // Puts the row back whatever the last case did to it; the DELETE does no harm when the row is
    // already gone.
    Direct("DELETE FROM parts WHERE id = 1; INSERT INTO parts VALUES (1, 'bolt', 0.25, '2024-03-01')");
    ENGHandle c = OpenParts(k.mode);
    std::vector<uint8_t> r = Record(c);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    Direct(k.otherChange);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
    EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), k.result) << k.mode << " " << k.otherChange;
    EXPECT_EQ(Query("SELECT name, price FROM parts WHERE id = 1"), k.after) << k.mode << " " << k.otherChange;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

TEST_F(OdbcAlias, DriverErrorsReachTheCallerWithTheDriversText) {
  EXPECT_EQ(Run(shop_, "SELECT FROM parts"), kEngSqlError);
  // Context 14 carries the driver's message and context 20 the statement that failed.
  EXPECT_NE(Context(14).find("syntax error"), std::string::npos) << Context(14);
  EXPECT_EQ(Context(20), "SELECT FROM parts");

  ENGHandle c = OpenParts();
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  // Key 2 belongs to "nut", so the data source refuses the row. The test checks the driver's text,
  // which must be both in the context and on the error stack, rather than a particular result
  // code.
  int32_t id = 2;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "again"), kEngOk);
  EXPECT_NE(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  EXPECT_NE(Context(14).find("UNIQUE constraint failed"), std::string::npos) << Context(14);
  EXPECT_NE(StackEntry(2).second.find("UNIQUE constraint failed"), std::string::npos) << StackEntry(2).second;
  ENG_OP(EngineCloseHandle)(&c);

  EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "missing", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngFileNotFound);
  EXPECT_EQ(Context(3), "missing");
  ENGHandle db = 0;
  // The alias exists in the configuration but its data source does not, so opening it fails at the
  // connection.
  EXPECT_EQ(ENG_OP(EngineOpenDatabase)("nowhere", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db), kEngLogonFailed);
  EXPECT_NE(Context(14).find("Data source name not found"), std::string::npos) << Context(14);
}

TEST_F(OdbcAlias, CatalogueStatementsAndQuotedNames) {
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, nullptr, &list), kEngOk) << Context(14);
  std::vector<std::string> names;
  EngineTableListRecord t{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr) == kEngOk)
    names.push_back(std::string(t.name) + ":" + std::to_string(int32_t(t.recordCount)));
  EXPECT_EQ(names, (std::vector<std::string>{"odd \"name\":1", "parts:3"}));
  ENG_OP(EngineCloseHandle)(&list);
  // "?" stands for one character and "*" for any run of them, without regard to case, so the
  // pattern matches "parts" and not the other table.
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, "P?RT*", &list), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(list, &count), kEngOk);
  EXPECT_EQ(count, 1u);
  ENG_OP(EngineCloseHandle)(&list);

  Direct("CREATE UNIQUE INDEX byname ON parts (name); CREATE INDEX bydate ON parts (added, price)");
  ENGHandle c = OpenParts();
  std::vector<std::string> indexes = Indexes(c);
  // Sorted so that the test does not depend on the order in which the driver lists indexes. Each
  // text gives the name, then U for unique or P for the primary key, then the field numbers:
  // "bydate:4,3" is added, then price.
  std::sort(indexes.begin(), indexes.end());
  // The driver lists the rowid key as an index of its own, without naming it as the key's.
  EXPECT_EQ(indexes, (std::vector<std::string>{"bydate:4,3", "byname:U2", "sqlite_autoindex_0:P1"}));
  ENG_OP(EngineCloseHandle)(&c);

  // A name with quotes in it reaches SQL texts quoted, its quotes doubled.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "odd \"name\"", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngOk)
      << Context(14);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"quoted"}));
  ENG_OP(EngineCloseHandle)(&c);

  // A value that looks like SQL stays a value.
  ENGHandle s = 0;
  ASSERT_EQ(ENG_OP(EngineAllocateStatement)(shop_, 2, &s), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(s, "SELECT name, price * 2 AS twice FROM parts WHERE name = ? OR id = ?"),
            kEngOk)
      << Context(14);
  // Pasted into the SQL text, the first name would make the condition true for every row. As a
  // bound value it matches none, and only id 3 answers: 12.5 * 2 is 25. In the second case id 0
  // matches nothing and the name finds 0.25 * 2.
  for (auto [name, id, expected] : {std::tuple{"x' OR '1'='1", 3, std::vector<std::string>{"gear|25"}},
                                    std::tuple{"bolt", 0, std::vector<std::string>{"bolt|0.5"}}}) {
    // One buffer holds both parameters: the name in bytes 0 to 31, the id in 32 to 35, and the
    // null indicators at 36 and 38. The indicators stay zero, so both values count as given.
    alignas(8) uint8_t values[40] = {};
    std::strcpy(reinterpret_cast<char *>(values), name);
    std::memcpy(values + 32, &id, 4);
    EngineFieldDescriptor p[2] = {};
    p[0].number = 1, p[0].type = 1, p[0].units1 = 31, p[0].offset = 0, p[0].length = 32, p[0].nullOffset = 36;
    p[1].number = 2, p[1].type = 6, p[1].offset = 32, p[1].length = 4, p[1].nullOffset = 38;
    ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 2, p, values), kEngOk);
    ENGHandle answer = 0;
    ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
    EXPECT_EQ(Rows(answer), expected) << name;
    ENG_OP(EngineCloseHandle)(&answer);
  }
  ENG_OP(EngineFreeStatement)(&s);
  EXPECT_EQ(Query("SELECT count(*) FROM parts"), (std::vector<std::string>{"3"}));
}

// The token of property 0x4040003 is what the system hands "ODBC32.DLL" in place of a connection handle.
TEST_F(OdbcAlias, TheNativeHandleIsATokenOdbc32Takes) {
  uint32_t token = 0;
  uint16_t length = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, 0x4040003, &token, sizeof token, &length), kEngOk) << Context(14);
  EXPECT_NE(token, 0u);
  HMODULE odbc32 = LoadLibraryA("ODBC32.DLL");
  ASSERT_NE(odbc32, nullptr);
  // The first parameter is declared as a 32-bit number, not a pointer, because the token takes the
  // place of the handle.
  auto getInfo = reinterpret_cast<int16_t (*)(uint32_t, uint16_t, void *, int16_t, int16_t *)>(
      GetProcAddress(odbc32, "SQLGetInfo"));
  auto getFunctions = reinterpret_cast<int16_t (*)(uint32_t, uint16_t, uint16_t *)>(
      GetProcAddress(odbc32, "SQLGetFunctions"));
  ASSERT_TRUE(getInfo && getFunctions);
  constexpr uint16_t kDbmsName = 17, kAllFunctions = 0, kGetInfo = 45;
  char name[255] = "";
  int16_t written = 0;
  ASSERT_EQ(getInfo(token, kDbmsName, name, sizeof name, &written), 0);
  EXPECT_EQ(std::string(name), "SQLite");
  // Asked about all functions, SQLGetFunctions fills an array of 100 entries indexed by function
  // number, so a smaller array would be overrun.
  uint16_t supported[100] = {};
  ASSERT_EQ(getFunctions(token, kAllFunctions, supported), 0);
  EXPECT_EQ(supported[kGetInfo], 1);
  constexpr int16_t kInvalidHandle = -2;
  EXPECT_EQ(getInfo(token + 1, kDbmsName, name, sizeof name, &written), kInvalidHandle) << "a made-up token";
  // The token is valid only as long as its connection: after the close, the same call that
  // succeeded above must report an invalid handle.
  ASSERT_EQ(ENG_OP(EngineCloseDatabase)(&shop_), kEngOk);
  EXPECT_EQ(getInfo(token, kDbmsName, name, sizeof name, &written), kInvalidHandle) << "a closed connection's token";
  FreeLibrary(odbc32);
}

}  // namespace

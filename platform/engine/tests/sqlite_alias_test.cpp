// An SQLite alias: a database file opened through the configuration, its
// tables read and written through keyset cursors, transactions with
// savepoints, the update modes' checks, the catalogue, and the server's
// own error texts reaching the caller.
#include <sqlite3.h>

#include <cstddef>

#include "platform/engine/tests/sql_fixture.h"

namespace {

// Runs the engine against a real SQLite file in a temporary directory and checks every result from
// two sides. Engine calls go through the shop_ handle that SetUp opens, while Direct and Query
// each open and close a connection of their own on the same file. Query therefore sees only what
// the engine has committed, and Direct can play the other program that changes a row between a
// cursor's read and its write. The file has to be filled, and the configuration text built, before
// the engine starts and opens the alias.
class SqliteAlias : public SqlTables {
 protected:
  void SetUp() override {
    file_ = temp_ / "shop.sqlite";
    // SHOP names the file created just below. GONE names one that is never created, so a test can
    // tell a known alias with a missing file from an alias that is not configured at all.
    configuration_ = "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n" +
                     "[DATABASES\\GONE\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\gone.sqlite\n";
    // Between them the three rows cover a NULL date, both boolean values and prices on either side
    // of 1, which later filters rely on. The second table's name contains double quotes, written
    // doubled inside the quoted SQL name.
    Direct("CREATE TABLE parts (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, price REAL, added DATE, ok BOOLEAN);"
           "INSERT INTO parts VALUES (1, 'bolt', 0.25, '2024-03-01', 1), (2, 'nut', 0.1, NULL, 0),"
           " (3, 'gear', 12.5, '2023-11-30', 1);"
           "CREATE TABLE \"odd \"\"name\"\"\" (x TEXT); INSERT INTO \"odd \"\"name\"\"\" VALUES ('quoted');");
    SqlTables::SetUp();
    ASSERT_EQ(ENG_OP(EngineOpenDatabase)("shop", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &shop_), kEngOk)
        << Context(14);
  }

  // The pointer leads into configuration_, so that string must be filled before the base SetUp
  // runs and must not change while the pointer is in use.
  const char *Configuration() override { return configuration_.c_str(); }

  // Runs statements on the file through a connection of its own, as
  // another program would.
  void Direct(const std::string &text) {
    // A failed ASSERT here returns from Direct only. The calling test goes on and fails at its own
    // checks.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    // One call runs all the statements in the text and stops at the first that fails. The message
    // stays null on success, hence the test before it is streamed; freeing a null message does
    // nothing.
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Gives one string per row with the columns joined by "|", and an empty vector when no row
  // matches. Values are SQLite's own text, so a REAL 9 reads "9.0" here, while the engine side's
  // Rows shows a whole number such as 25 without a fraction.
  std::vector<std::string> Query(const std::string &text) {
    std::vector<std::string> rows;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // The callback is a plain C function pointer, so the lambda may capture nothing. The vector
    // travels through the void pointer instead.
    sqlite3_exec(
        db, text.c_str(),
        [](void *out, int n, char **values, char **) {
          std::string row;
          // SQLite passes a null pointer for an SQL NULL, which must not reach std::string. The
          // row (2, 'nut', NULL) becomes "2|nut|NULL".
          for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
          static_cast<std::vector<std::string> *>(out)->push_back(row);
          // Zero asks for the next row; any other value would abort the query.
          return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
  }

  // Opens the table under an upper-case name although the file spells it "parts", so each use also
  // checks that case does not matter. The update mode is set on the open cursor, before any record
  // is read for editing. The caller closes the handle.
  ENGHandle OpenParts(uint32_t updateMode = 0) {
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "PARTS", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
              kEngOk);
    EXPECT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, updateMode), kEngOk);
    return c;
  }

  // The buffer's size comes from the cursor, because the record layout depends on the columns of
  // the table or answer behind it.
  std::vector<uint8_t> Record(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    return std::vector<uint8_t>(p.recordSize);
  }

  std::string file_, configuration_;
  ENGHandle shop_ = 0;
};

TEST_F(SqliteAlias, ACursorSelectsEditsAppendsAndDeletes) {
  ENGHandle c = OpenParts();
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|bolt|0.25|2024-03-01|T", "2|nut|0.1|NULL|F",
                                               "3|gear|12.5|2023-11-30|T"}));
  std::vector<EngineFieldDescriptor> d = Descriptors(c);
  ASSERT_EQ(d.size(), 5u);
  // The types follow the declared columns in order: INTEGER gives 6, VARCHAR 1, REAL 7, DATE 2 and
  // BOOLEAN 4. The 20 checked next comes from VARCHAR(20).
  EXPECT_EQ(std::vector<uint16_t>({d[0].type, d[1].type, d[2].type, d[3].type, d[4].type}),
            std::vector<uint16_t>({6, 1, 7, 2, 4}));
  EXPECT_EQ(d[1].units1, 20);

  std::vector<uint8_t> r = Record(c);
  // Rows has moved the cursor, so it is set back before the first record. A distance of 2 from
  // there lands on the second record, "nut".
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  double price = 0.15;
  // Fields are numbered from 1, so 3 is the price. Putting a value changes only the buffer; the
  // file is written by EngineModifyRecord below.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &price), kEngOk);
  int32_t date = 0;
  // The arguments are month, day and year: 2, 29, 2024 reads back below as 2024-02-29, a leap day.
  ASSERT_EQ(ENG_OP(EngineEncodeDate)(2, 29, 2024, &date), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 4, r.data(), &date), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);

  // Clears what the buffer still holds of "nut". The id stays NULL, so SQLite assigns the highest
  // id plus one, 3 + 1 = 4.
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  EngineRecordProperties props{};
  // The append leaves the cursor on the new record, so it can be fetched again without a search.
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), &props), kEngOk);
  EXPECT_EQ(RowText(c, r), "4|washer|NULL|NULL|NULL") << "the server's own key is read back";
  EXPECT_EQ(props.sequenceNumber, 4u);

  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  // A deleted record leaves the cursor in its gap: there is no current record, and the next fetch
  // gives "nut" rather than skipping past it.
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(c, r), "2|nut|0.15|2024-02-29|F");
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  // Three rows, plus the one appended, less the one deleted.
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  EXPECT_EQ(Query("SELECT id, name, price, added FROM parts ORDER BY id"),
            (std::vector<std::string>{"2|nut|0.15|2024-02-29", "3|gear|12.5|2023-11-30", "4|washer|NULL|NULL"}));
}

// A text parameter in the engine's code page reaches the file as UTF-8:
// it finds the file's text and what it writes reads back the same.
TEST_F(SqliteAlias, TextParametersAreTheFilesUtf8) {
  Direct("INSERT INTO parts (id, name) VALUES (9, 'cr\xC3\xA8me')");
  // The descriptor finds the value and its indicator by their offsets in this struct, counted from
  // the address given to EngineBindStatementParameters. The indicator holds 1 here and the text is
  // still expected to be used, not NULL.
  struct Values {
    char name[21];
    int32_t nameNull;
  } values{"cr\xE8me", 1};
  EngineFieldDescriptor d{};
  d.type = 1, d.offset = offsetof(Values, name), d.length = 21, d.nullOffset = offsetof(Values, nameNull);
  // The first text must match the file's existing name and the second must write it, so the
  // conversion is checked for comparing and for storing.
  for (const char *text : {"SELECT id FROM parts WHERE name = ?", "INSERT INTO parts (id, name) VALUES (10, ?)"}) {
    ENGHandle s = 0, answer = 0;
    ASSERT_EQ(ENG_OP(EngineAllocateStatement)(shop_, 2, &s), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(s, text), kEngOk) << Context(14);
    ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 1, &d, &values), kEngOk);
    ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
    // Only the SELECT yields an answer cursor. The INSERT leaves the handle at 0, and there is
    // nothing to read or close.
    if (answer) {
      EXPECT_EQ(Rows(answer), (std::vector<std::string>{"9"}));
      ENG_OP(EngineCloseHandle)(&answer);
    }
    ENG_OP(EngineFreeStatement)(&s);
  }
  EXPECT_EQ(Query("SELECT name FROM parts WHERE id = 10"), (std::vector<std::string>{"cr\xC3\xA8me"}));
}

// Statement texts, names and the file's messages cross between the
// engine's code page and the file's UTF-8: an accented literal or name in a
// text finds the file's own, and what a statement writes reads back the same.
// A name the code page cannot spell is left out of lists and refused when
// it would be read.
TEST_F(SqliteAlias, StatementTextsAndNamesAreTheFilesUtf8) {
  // The Greek capital omega stands once in a table's name and once in a column's name. The first
  // table cannot be listed at all; "wide" can be listed but not opened.
  Direct("CREATE TABLE \"caf\xC3\xA9\" (id INTEGER PRIMARY KEY, \"pr\xC3\xA9nom\" VARCHAR(12));"
         "INSERT INTO \"caf\xC3\xA9\" VALUES (1, 'cr\xC3\xA8me'), (2, 'na\xC3\xAFve');"
         "CREATE TABLE \"\xCE\xA9mega\" (x TEXT); CREATE TABLE wide (\"\xCE\xA9\" TEXT);");
  // The accented letters appear in bare and quoted names, in a compared literal, in a LIKE pattern
  // and in a value computed by the query, since each of these has to be converted.
  const QueryCase cases[] = {
      {"SELECT id FROM caf\xE9 WHERE pr\xE9nom = 'cr\xE8me'", {"1"}},
      {"SELECT id FROM \"caf\xE9\" WHERE pr\xE9nom LIKE 'na\xEF%'", {"2"}},
      {"SELECT pr\xE9nom || ' \x80' FROM caf\xE9 WHERE id = 2", {"na\xEFve \x80"}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> rows;
    ASSERT_EQ(Run(shop_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  ASSERT_EQ(Run(shop_, "INSERT INTO caf\xE9 (id, pr\xE9nom) VALUES (3, 'M\xFCller \xBD')"), kEngOk) << Context(14);
  // The raw bytes are compared: 0xFC has become C3 BC and 0xBD has become C2 BD.
  EXPECT_EQ(Query("SELECT \"pr\xC3\xA9nom\" FROM \"caf\xC3\xA9\" WHERE id = 3"),
            (std::vector<std::string>{"M\xC3\xBCller \xC2\xBD"}));

  // Answer columns and table fields keep their names; a live answer writes through them.
  ENGHandle s = 0, answer = 0;
  ASSERT_EQ(ENG_OP(EngineAllocateStatement)(shop_, 2, &s), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(s, "SELECT pr\xE9nom FROM caf\xE9 WHERE id = 1"), kEngOk) << Context(14);
  // Mode 1 asks for a live answer, one whose edits go to the table's own rows. It is set after the
  // text is prepared and before it is executed.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  EXPECT_STREQ(Descriptors(answer).at(0).name, "pr\xE9nom");
  std::vector<uint8_t> r = Record(answer);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(answer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 1, r.data(), "cr\xEApe"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(answer, r.data(), 0), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);
  EXPECT_EQ(Query("SELECT \"pr\xC3\xA9nom\" FROM \"caf\xC3\xA9\" WHERE id = 1"),
            (std::vector<std::string>{"cr\xC3\xAApe"}));
  ENGHandle c = 0;
  // Only the ASCII letters change case here. The accented byte stays as the file's name has it,
  // because SQLite folds case for ASCII letters alone.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "CAF\xE9", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngOk)
      << Context(14);
  EXPECT_STREQ(Descriptors(c).at(1).name, "pr\xE9nom");
  ENG_OP(EngineCloseHandle)(&c);

  // The file's messages name things as the statement did.
  EXPECT_EQ(Run(shop_, "SELECT * FROM manqu\xE9" "e"), kEngSqlError);
  // The literal is split because a hex escape takes in every hex digit that follows, and the final
  // "e" would otherwise become part of it.
  EXPECT_EQ(Context(14), "no such table: manqu\xE9" "e");

  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, nullptr, &list), kEngOk);
  std::vector<std::string> names;
  // The list is an ordinary cursor whose record has this struct's layout, so the struct itself
  // serves as the record buffer.
  EngineTableListRecord t{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr) == kEngOk) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xE9", "odd \"name\"", "parts", "wide"}));
  ENG_OP(EngineCloseHandle)(&list);
  EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "wide", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngValueOutOfRange);
  EXPECT_EQ(Context(4), "wide") << "the table is named";
}

// The last argument of EngineEndTransaction decides the outcome: 0 keeps the work and 2 undoes it.
// The first half undoes an inner level and keeps the outer one; the second undoes a whole
// transaction holding both a cursor edit and a statement's work.
TEST_F(SqliteAlias, ARollbackUndoesWorkAndSavepointsNest) {
  ENGHandle c = OpenParts();
  std::vector<uint8_t> r = Record(c);
  ENGHandle outer = 0, inner = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &outer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &inner), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  // The refused call must leave both levels open, since the two calls after it end them in the
  // right order.
  EXPECT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngNotApplicable) << "the inner level ends first";
  // Undoing the inner level brings back the deleted row but keeps the outer level's rename, so the
  // row returns as "screw" and not as "bolt".
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, inner, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 0), kEngOk);
  EXPECT_EQ(Query("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));

  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &outer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "spring"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  // The statement runs on the same database handle and so joins the open transaction. It removes
  // "gear", at 12.5, and the rollback has to restore it.
  ASSERT_EQ(Run(shop_, "DELETE FROM parts WHERE price > 1"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, outer, 2), kEngOk);
  EXPECT_EQ(Query("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"screw", "nut", "gear"}));
  // The row appended and rolled back is gone for the cursor too.
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngRecordGone);
  ENG_OP(EngineCloseHandle)(&c);
}

// Mode 0 finds the row by its key alone, mode 1 also requires every value read to be unchanged,
// and mode 2 requires it only of the fields being changed. With the price changed to 9 by the
// other program, renaming works in modes 0 and 2 and fails in mode 1. The result "pin|9.0" also
// shows that only changed columns are written, or the old 0.25 would return.
TEST_F(SqliteAlias, UpdateModesCheckTheValuesRead) {
  struct Case {
    uint32_t mode;
    const char *otherChange;  // made by another program after the cursor read the row
    ENGResult result;
    std::vector<std::string> after;  // the row then: the other program's change to the price stays
  };
  const Case cases[] = {
      {0, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9.0"}},
      {1, "UPDATE parts SET price = 9 WHERE id = 1", kEngRecordChangedByAnother, {"bolt|9.0"}},
      {2, "UPDATE parts SET price = 9 WHERE id = 1", kEngOk, {"pin|9.0"}},  // we change only the name
      {2, "UPDATE parts SET name = 'x' WHERE id = 1", kEngRecordChangedByAnother, {"x|0.25"}},
      {0, "DELETE FROM parts WHERE id = 1", kEngRecordGone, {}},
  };
  for (const Case &k : cases) {
    // Each case needs the same starting row whatever the last one left. Deleting first keeps the
    // insert from colliding with a row that is still there, and does nothing if it has gone.
    Direct("DELETE FROM parts WHERE id = 1; INSERT INTO parts VALUES (1, 'bolt', 0.25, '2024-03-01', 1)");
    ENGHandle c = OpenParts(k.mode);
    std::vector<uint8_t> r = Record(c);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    // This must come after the fetch, as the check compares the file with the values the cursor
    // read.
    Direct(k.otherChange);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
    EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), k.result) << k.mode << " " << k.otherChange;
    EXPECT_EQ(Query("SELECT name, price FROM parts WHERE id = 1"), k.after) << k.mode << " " << k.otherChange;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

TEST_F(SqliteAlias, ServerErrorsReachTheCallerWithTheServersText) {
  // A duplicate key has an error code of its own, while the missing NOT NULL value below gets the
  // general SQL error. In both cases the server's text tells which column failed.
  EXPECT_EQ(Run(shop_, "INSERT INTO parts (id, name) VALUES (1, 'again')"), kEngKeyViolation);
  EXPECT_EQ(Context(14), "UNIQUE constraint failed: parts.id");
  EXPECT_EQ(StackEntry(2).second, "UNIQUE constraint failed: parts.id");
  EXPECT_EQ(Run(shop_, "INSERT INTO parts (id) VALUES (7)"), kEngSqlError);
  EXPECT_EQ(Context(14), "NOT NULL constraint failed: parts.name");
  EXPECT_EQ(Run(shop_, "SELECT FROM parts"), kEngSqlError);
  EXPECT_NE(Context(14).find("syntax error"), std::string::npos);

  ENGHandle c = 0, db = 0;
  EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "missing", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngFileNotFound);
  EXPECT_EQ(Context(3), "missing");
  // The open must not create the file, which SQLite's plain open would do for a missing path.
  EXPECT_EQ(ENG_OP(EngineOpenDatabase)("gone", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db), kEngFileNotFound);
  EXPECT_EQ(ENG_OP(EngineOpenDatabase)("nowhere", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db),
            kEngUnknownAlias);
  // Opened read-only, the file refuses writes with its own words.
  ASSERT_EQ(ENG_OP(EngineOpenDatabase)("shop", nullptr, 1, 0, nullptr, 0, nullptr, nullptr, &db), kEngOk);
  EXPECT_EQ(Run(db, "DELETE FROM parts"), kEngTableReadOnly);
  EXPECT_NE(Context(14).find("readonly"), std::string::npos) << Context(14);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM parts"), (std::vector<std::string>{"3"}));
}

TEST_F(SqliteAlias, ALiveAnswerWritesTheFilesOwnRows) {
  // A table WITHOUT ROWID has no hidden row number by which a live answer could find the row to
  // write, so the request is refused even for a plain one-table SELECT.
  Direct("CREATE TABLE kv (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID");
  ENGHandle s = 0, answer = 0;
  ASSERT_EQ(ENG_OP(EngineAllocateStatement)(shop_, 2, &s), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(s, "SELECT k FROM kv"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngLiveAnswerImpossible) << "its rows have no rowid";

  ASSERT_EQ(ENG_OP(EnginePrepareStatementText)(s, "SELECT name, price FROM parts WHERE price < 1 ORDER BY name"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  // Makes the answer hold edits to its own WHERE clause: a record that no longer meets price < 1
  // is refused.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementConstrained, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(answer, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.answerNotLive), 0);
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"bolt|0.25", "nut|0.1"}));
  std::vector<uint8_t> r(p.recordSize);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(answer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, r.data(), nullptr), kEngOk);
  double price = 5;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, r.data(), &price), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(answer, r.data(), 0), kEngNotAllowedOnObject) << "the row would leave the answer";
  // The refusal leaves the cursor on the same record and the buffer usable, so a price within the
  // limit can be put and written at once.
  price = 0.5;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, r.data(), &price), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(answer, r.data(), 0), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(answer, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(answer, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 1, r.data(), "pin"), kEngOk);
  // 0.05 meets the condition, so the append is accepted. The answer has no id column, and the file
  // assigns 4, as "gear" still holds 3.
  price = 0.05;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, r.data(), &price), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(answer, r.data()), kEngOk) << Context(14);
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);
  EXPECT_EQ(Query("SELECT id, name, price FROM parts ORDER BY id"),
            (std::vector<std::string>{"1|bolt|0.5", "3|gear|12.5", "4|pin|0.05"}));
}

TEST_F(SqliteAlias, CatalogueAndQuotedNames) {
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, nullptr, &list), kEngOk);
  std::vector<std::string> names;
  EngineTableListRecord t{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr) == kEngOk)
    names.push_back(std::string(t.name) + ":" + std::to_string(int32_t(t.recordCount)));
  EXPECT_EQ(names, (std::vector<std::string>{"odd \"name\":1", "parts:3"}));
  ENG_OP(EngineCloseHandle)(&list);
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(shop_, 0, 0, "p*", &list), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(list, &count), kEngOk);
  // The pattern is matched against table names, and only "parts" begins with "p".
  EXPECT_EQ(count, 1u);
  ENG_OP(EngineCloseHandle)(&list);

  Direct("CREATE UNIQUE INDEX byname ON parts (name DESC); CREATE INDEX bydate ON parts (added, price)");
  ENGHandle c = OpenParts();
  // Indexes are given by field number: "bydate" covers added, field 4, then price, field 3. "U"
  // marks the unique index and the minus sign its descending field.
  EXPECT_EQ(Indexes(c), (std::vector<std::string>{"bydate:4,3", "byname:U-2"}));
  ENG_OP(EngineCloseHandle)(&c);

  // A name with quotes in it reaches SQL texts quoted, its quotes doubled.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "odd \"name\"", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c),
            kEngOk);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"quoted"}));
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  // The single quote needs no doubling by the caller, since the text is a field value and not part
  // of a statement.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), "it's"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  ENG_OP(EngineCloseHandle)(&c);
  EXPECT_EQ(Query("SELECT x FROM \"odd \"\"name\"\"\" ORDER BY rowid"), (std::vector<std::string>{"quoted", "it's"}));

  std::vector<std::string> rows;
  ASSERT_EQ(Run(shop_, "SELECT name, price * 2 AS twice FROM parts WHERE ok ORDER BY price", &rows), kEngOk);
  // "WHERE ok" drops "nut", whose flag is 0. The doubled prices are 0.25 * 2 = 0.5 and 12.5 * 2 =
  // 25.
  EXPECT_EQ(rows, (std::vector<std::string>{"bolt|0.5", "gear|25"}));
  // Closing sets the caller's handle to 0, so shop_ cannot be used by mistake afterwards.
  ASSERT_EQ(ENG_OP(EngineCloseDatabase)(&shop_), kEngOk);
  EXPECT_EQ(shop_, 0u);
}

}  // namespace

namespace {

TEST_F(SqliteAlias, CachedUpdatesApplyAndAbandon) {
  ENGHandle c = OpenParts();
  // From here the cursor keeps its edits to itself: Rows shows them merged with the table's rows,
  // but they are not yet in the file.
  ASSERT_EQ(ENG_OP(EngineOrdinal1162)(&c), kEngOk);
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  // The new row's id is still NULL because SQLite has not seen the row. An uncached append reads
  // its assigned key back straight away.
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|screw|0.25|2024-03-01|T", "3|gear|12.5|2023-11-30|T",
                                               "NULL|washer|NULL|NULL|NULL"}));
  // Passing 1 abandons the cached edits: the cursor shows its three original rows again and the
  // file is as it was.
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 1), kEngOk);
  EXPECT_EQ(Rows(c).size(), 3u);
  EXPECT_EQ(Query("SELECT name FROM parts ORDER BY id"), (std::vector<std::string>{"bolt", "nut", "gear"}));

  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);  // keeps the deleted row's id
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk);
  // The cached edits are applied inside a transaction, so they can be kept or undone together. The
  // call with 0 follows once that transaction has been committed.
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 3), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 0), kEngOk);
  // Applied in the order made: the row deleted first frees the key the new row takes.
  EXPECT_EQ(Query("SELECT id, name FROM parts ORDER BY id"),
            (std::vector<std::string>{"1|washer", "2|nut", "3|gear"}));
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

namespace {

TEST_F(SqliteAlias, AnIndexNameTheServerUsesIsAnIndexThatExists) {
  ENGHandle c = OpenParts();
  // The check is shared by the fixture and needs an open cursor on the table as well as the
  // table's name.
  ExpectIndexNamesTakenAreRefused(c, "parts");
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace

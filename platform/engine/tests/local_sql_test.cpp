// Local SQL over Koral tables: a table of statements over a customer and an
// order table, parameters, live answers written back to the .dbf, DML, and
// the failures a caller must be able to tell apart.
#include <cstdlib>
#include <fstream>

#include "platform/engine/tests/sql_fixture.h"

namespace {

// Field type numbers for the Koral tables these tests create. The Paradox test has its own set.
constexpr uint16_t kKoralCharacter = 513, kKoralNumeric = 514, kKoralDate = 517;

// Fixture with two small tables that the expected rows are worked out from. Ann and Cleo live in
// Lyon and have two orders each, Bob has one, and Dan and Eve have none. Dan's city is blank so
// that NULL handling can be seen. Changing a record here changes the expected rows of many tests.
class LocalSql : public SqlTables {
 protected:
  void SetUp() override {
    // The base class goes first: Create and Fill below work in the database it prepares.
    SqlTables::SetUp();
    ASSERT_EQ(Create("CUST.DBF", {{"ID", kKoralNumeric, 4, 0}, {"NAME", kKoralCharacter, 12, 0},
                                  {"CITY", kKoralCharacter, 10, 0}}, 3), kEngOk);
    ASSERT_EQ(Create("ORDERS.DBF", {{"ID", kKoralNumeric, 4, 0}, {"CUSTID", kKoralNumeric, 4, 0},
                                    {"AMOUNT", kKoralNumeric, 8, 2}, {"ODATE", kKoralDate, 8, 0}}, 3), kEngOk);
    // The null pointer leaves Dan's CITY blank, which SQL must then report as NULL and not as an
    // empty text.
    Fill("CUST.DBF", {{"1", "Ann", "Lyon"}, {"2", "Bob", "Paris"}, {"3", "Cleo", "Lyon"}, {"4", "Dan", nullptr},
                      {"5", "Eve", "Nice"}});
    Fill("ORDERS.DBF", {{"10", "1", "250.00", "20240115"}, {"11", "1", "80.50", "20240203"},
                        {"12", "3", "120.00", "20240210"}, {"13", "2", "99.99", "20240301"},
                        {"14", "3", "15.00", "20231231"}});
  }

  // Adds the records through an ordinary table cursor, not through SQL, so the statements under
  // test are checked against data they did not write. It closes its cursor at the end because an
  // open one would hold back index building and exclusive opens. It returns void because the
  // ASSERT macros need that.
  void Fill(const std::string &table, const std::vector<std::vector<const char *>> &records) {
    ENGHandle c = 0;
    ASSERT_EQ(Open(table, c, 0, 0), kEngOk);
    for (const auto &r : records) AppendTexts(c, r);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // Allocates a statement on the fixture's database and prepares the text. A failure is recorded
  // but does not stop the test, and the handle is returned in either case. The caller frees it
  // with EngineFreeStatement.
  ENGHandle Prepare(const std::string &text) {
    ENGHandle s = 0;
    EXPECT_EQ(ENG_OP(EngineAllocateStatement)(db_, 2, &s), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePrepareStatementText)(s, text.c_str()), kEngOk) << Context(14);
    return s;
  }
};

TEST_F(LocalSql, StatementsGiveTheExpectedRows) {
  // Expected rows join their fields with "|". The sums follow from the fixture: customer 1 has
  // 250.00 + 80.50 = 330.5 and customer 3 has 120.00 + 15.00 = 135. AMOUNT > 99.99 leaves out
  // order 13, which is exactly 99.99.
  const QueryCase cases[] = {
      // Unindexed WHERE with ORDER BY; blank fields are NULL.
      {"SELECT NAME FROM cust WHERE CITY = 'Lyon' ORDER BY NAME DESC", {"Cleo", "Ann"}},
      {"SELECT ID FROM cust WHERE CITY IS NULL", {"4"}},
      // File names with extensions and any case resolve like table opens.
      {"SELECT NAME, CITY FROM Cust.dbf WHERE ID = 2", {"Bob|Paris"}},
      {"SELECT ID, AMOUNT FROM orders WHERE AMOUNT > 99.99 ORDER BY AMOUNT", {"12|120", "10|250"}},
      {"SELECT ID FROM orders WHERE ODATE >= '2024-02-01' ORDER BY ODATE", {"11", "12", "13"}},
      {"SELECT c.NAME, o.ID FROM cust c JOIN orders o ON o.CUSTID = c.ID WHERE c.CITY = 'Lyon' ORDER BY o.ID",
       {"Ann|10", "Ann|11", "Cleo|12", "Cleo|14"}},
      {"SELECT CUSTID, COUNT(*) AS N, SUM(AMOUNT) AS TOTAL FROM orders GROUP BY CUSTID ORDER BY CUSTID",
       {"1|2|330.5", "2|1|99.99", "3|2|135"}},
      {"SELECT NAME FROM cust c WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.CUSTID = c.ID) ORDER BY ID",
       {"Dan", "Eve"}},
      {"SELECT ODATE FROM orders WHERE ID = 14", {"2023-12-31"}},
      {"SELECT NAME FROM cust WHERE ID > 100", {}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> rows;
    ASSERT_EQ(Run(db_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST_F(LocalSql, ParametersBindInOrder) {
  ENGHandle s = Prepare("SELECT NAME FROM cust WHERE CITY = ? AND ID > ? ORDER BY ID");
  // The program's own parameter block. The descriptors give the offset of each value and of its
  // null indicator, so fields may be moved as long as the offsets are taken with offsetof.
  struct Values {
    // Ten characters, the width of CITY, and a terminating zero.
    char city[11];
    int32_t cityNull;
    int32_t id;
    int32_t idNull;
  } values{"Lyon", 1, 1, 1};
  EngineFieldDescriptor d[2]{};
  // Type 1 describes a zero-terminated text and type 6 a four-byte integer. The indicator is 1 for
  // a value that is present and -1 for NULL, as the later steps of this test use it.
  d[0].type = 1, d[0].offset = offsetof(Values, city), d[0].length = 11, d[0].nullOffset = offsetof(Values, cityNull);
  d[1].type = 6, d[1].offset = offsetof(Values, id), d[1].length = 4, d[1].nullOffset = offsetof(Values, idNull);
  ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 2, d, &values), kEngOk);
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk);
  // Ann and Cleo live in Lyon, and ID > 1 leaves only Cleo.
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"Cleo"}));
  // Rebound and run again; the first answer stays valid after the statement goes.
  values.id = 0;
  // Binds again after the change instead of relying on the engine to look at the block once more.
  // With ID > 0 both Lyon customers match.
  ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 2, d, &values), kEngOk);
  ENGHandle second = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &second), kEngOk);
  // Freed before either answer is read, since an answer must outlive its statement. The first must
  // also be untouched by the second execution and give its row a second time.
  ASSERT_EQ(ENG_OP(EngineFreeStatement)(&s), kEngOk);
  EXPECT_EQ(Rows(second), (std::vector<std::string>{"Ann", "Cleo"}));
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"Cleo"}));
  // A null indicator makes the parameter NULL, which matches nothing.
  s = Prepare("SELECT NAME FROM cust WHERE CITY = ?");
  // The city text is still in the block, so an empty result shows that the indicator wins over the
  // value.
  values.cityNull = -1;
  ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 1, d, &values), kEngOk);
  ENGHandle none = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &none), kEngOk);
  EXPECT_TRUE(Rows(none).empty());
  // A parameter text is a value, never statement text.
  std::strcpy(values.city, "x' OR '1'='1");
  values.cityNull = 1;
  ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 1, d, &values), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &none), kEngOk);
  EXPECT_TRUE(Rows(none).empty());
}

TEST_F(LocalSql, ALiveAnswerWritesThroughToTheTable) {
  // The descending order puts Cleo first and Ann second, and the positions used below depend on
  // that.
  ENGHandle s = Prepare("SELECT NAME, CITY FROM cust WHERE CITY = 'Lyon' ORDER BY NAME DESC");
  // Mode 1 demands a live answer, and execution fails if the statement cannot give one. Mode 2,
  // used by other tests, gives a snapshot for such a statement.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(answer, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.answerNotLive), 0);
  EXPECT_EQ(uint16_t(p.fields), 2);
  // The record layout belongs to the answer, so the buffer is sized from the cursor's properties
  // and not from the table's.
  std::vector<uint8_t> record(p.recordSize);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, record.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(answer, record), "Cleo|Lyon");
  // Changes only the buffer. The table sees the new city when EngineModifyRecord writes the
  // record.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, record.data(), "Grenoble"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(answer, record.data(), 0), kEngOk) << Context(14);
  // Appends and deletes go to the table too.
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(answer, record.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 1, record.data(), "Finn"), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, record.data(), "Lyon"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(answer, record.data()), kEngOk) << Context(14);
  // Places the cursor before the first row, so a distance of 2 lands on the second. Cleo still
  // counts as the first although she no longer lives in Lyon: an answer without the constrained
  // property keeps a row that has left its condition.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(answer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(answer, 2, 0, record.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(answer, record), "Ann|Lyon");
  // Deletes the row the cursor stands on, which is Ann.
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(answer, nullptr), kEngOk);
  // The appended row stands at the end of the answer. By NAME DESC it would come before Cleo, so
  // the answer is not sorted again after a write.
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, record.data(), nullptr), kEngOk);
  EXPECT_EQ(RowText(answer, record), "Finn|Lyon");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&answer), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFreeStatement)(&s), kEngOk);

  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT NAME, CITY FROM cust ORDER BY NAME", &rows), kEngOk);
  // Ann is gone and the other changes are in the table. Fields that nobody wrote, such as Dan's
  // city, are still NULL.
  EXPECT_EQ(rows, (std::vector<std::string>{"Bob|Paris", "Cleo|Grenoble", "Dan|NULL", "Eve|Nice", "Finn|Lyon"}));
  // Another program reads the file as we wrote it: Ann deleted, Cleo moved, Finn added.
  std::string script =
      "import dbf,sys\n"
      "t=dbf.Table(sys.argv[1]); t.open()\n"
      "print(';'.join(('*' if dbf.is_deleted(r) else '')+r.name.strip()+'/'+(r.city or '').strip() for r in t))\n";
  // The script is written to a file and run through exec, which keeps its quotes and line breaks
  // away from the shell. Error output is joined to the normal output, so a Python failure shows up
  // in the comparison below. The table's path arrives as sys.argv[1].
  std::string command = "/usr/bin/python3 -c \"" + std::string("exec(open('") + temp_.write("read.py", script) +
                        "').read())\" " + Path("CUST.DBF") + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512] = "";
  std::string out;
  while (fgets(line, sizeof line, pipe)) out += line;
  pclose(pipe);
  // The star marks Ann's record, which is flagged as deleted but still in the file. Records stand
  // in the order they were written, so Finn is last.
  EXPECT_EQ(out, "*Ann/Lyon;Bob/Paris;Cleo/Grenoble;Dan/;Eve/Nice;Finn/Lyon\n");
}

// A constrained live answer refuses a row it would lose before the table is touched: a write through
// the table's cursor could not be taken back.
TEST_F(LocalSql, AConstrainedLiveAnswerRefusesRowsItWouldLose) {
  // ID is part of the condition but not of the selected fields, so the check on a write has to
  // look at more than the answer shows.
  ENGHandle s = Prepare("SELECT NAME, CITY FROM cust WHERE CITY = ? AND ID > 1 ORDER BY NAME");
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  // Without this property the answer accepts a row that leaves its condition, as the test before
  // this one does with Cleo.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementConstrained, 1), kEngOk);
  struct Values {
    char city[11];
    int32_t cityNull;
  } values{"Lyon", 1};
  EngineFieldDescriptor d{};
  d.type = 1, d.offset = offsetof(Values, city), d.length = 11, d.nullOffset = offsetof(Values, cityNull);
  ASSERT_EQ(ENG_OP(EngineBindStatementParameters)(s, 1, &d, &values), kEngOk);
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  // The statement goes before the first write, so the answer has to keep the condition and the
  // bound city by itself.
  ASSERT_EQ(ENG_OP(EngineFreeStatement)(&s), kEngOk);
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"Cleo|Lyon"}));
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(answer, &p), kEngOk);
  std::vector<uint8_t> record(p.recordSize);

  // One attempted write: append tells a new row from a change of the first one, and result is the
  // code expected for it.
  struct Write {
    bool append;
    const char *name, *city;
    ENGResult result;
  };
  // The order matters. The first change is refused and must leave Cleo in place, so that the
  // second can rename that same row to Clea. Clea still lives in Lyon with ID 3, so that write is
  // allowed. Finn fails on the city, and Gus has the right city but no ID.
  const Write writes[] = {
      {false, "Cleo", "Paris", kEngNotAllowedOnObject},  // leaves the condition on the bound city
      {false, "Clea", "Lyon", kEngOk},
      {true, "Finn", "Nice", kEngNotAllowedOnObject},
      {true, "Gus", "Lyon", kEngNotAllowedOnObject},  // the new row's ID is blank: not > 1
  };
  for (const Write &w : writes) {
    if (w.append) {
      ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(answer, record.data()), kEngOk);
    } else {
      // Goes back to the first row before every change. The answer has a single row, so this is
      // the same customer each time.
      ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(answer), kEngOk);
      ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, record.data(), nullptr), kEngOk);
    }
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 1, record.data(), w.name), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(answer, 2, record.data(), w.city), kEngOk);
    EXPECT_EQ(w.append ? ENG_OP(EngineAppendRecord)(answer, record.data()) : ENG_OP(EngineModifyRecord)(answer, record.data(), 0),
              w.result)
        << w.name << " " << w.city << ": " << StackEntry(1).second;
  }
  ENG_OP(EngineCloseHandle)(&answer);
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT ID, NAME, CITY FROM cust ORDER BY ID", &rows), kEngOk);
  // Only the allowed rename is in the table. ID is selected as well, so an appended row with a
  // blank ID would show up too.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|Ann|Lyon", "2|Bob|Paris", "3|Clea|Lyon", "4|Dan|NULL", "5|Eve|Nice"}))
      << "refused rows never reached the table";
}

TEST_F(LocalSql, LiveAnswersOnlyForOneTableWithoutGrouping) {
  // One statement for each thing that breaks the link from an answer's row to one record and its
  // fields: a join, grouping, DISTINCT, an aggregate without grouping, and a computed field.
  const char *impossible[] = {
      "SELECT c.NAME FROM cust c JOIN orders o ON o.CUSTID = c.ID",
      "SELECT CITY, COUNT(*) FROM cust GROUP BY CITY",
      "SELECT DISTINCT CITY FROM cust",
      "SELECT MAX(ID) FROM cust",
      "SELECT NAME || '!' FROM cust",
  };
  for (const char *text : impossible) {
    ENGHandle s = Prepare(text);
    // The demand for a live answer is met or refused at execution, not here and not when the text
    // is prepared.
    ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
    ENGHandle answer = 0;
    EXPECT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngLiveAnswerImpossible) << text;
    // A failed execution leaves no cursor behind, so there is nothing to close before the second
    // try.
    EXPECT_EQ(answer, 0u);
    // The same statement gives a snapshot when a live answer is not required.
    ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 2), kEngOk);
    // The same prepared statement runs again after its refusal, with just the property changed.
    ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << text;
    EngineCursorProperties p{};
    ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(answer, &p), kEngOk);
    // This flag is how a program learns that it was given a snapshot. It is 0 for the live answer
    // tested above.
    EXPECT_EQ(uint16_t(p.answerNotLive), 1);
    ENG_OP(EngineCloseHandle)(&answer);
    ENG_OP(EngineFreeStatement)(&s);
  }
}

TEST_F(LocalSql, DataStatementsChangeTheTables) {
  ASSERT_EQ(Run(db_, "INSERT INTO cust (ID, NAME, CITY) VALUES (6, 'Gus', 'Nice')"), kEngOk) << Context(14);
  // Meets two rows, Eve of the fixture and Gus inserted just before, which is why both appear with
  // Bob below.
  ASSERT_EQ(Run(db_, "UPDATE cust SET CITY = 'Paris' WHERE CITY = 'Nice'"), kEngOk) << Context(14);
  // Only order 14, dated 31 December 2023, lies before the limit.
  ASSERT_EQ(Run(db_, "DELETE FROM orders WHERE ODATE < '2024-01-01'"), kEngOk) << Context(14);
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT NAME FROM cust WHERE CITY = 'Paris' ORDER BY ID", &rows), kEngOk);
  EXPECT_EQ(rows, (std::vector<std::string>{"Bob", "Eve", "Gus"}));
  // The deleted order is marked in the file and hidden from SQL.
  ENGHandle c = 0;
  ASSERT_EQ(Open("ORDERS.DBF", c, 1, 0), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  // The table cursor's count includes the marked record, so it stays at 5, while the SQL count
  // below gives 4.
  EXPECT_EQ(count, 5u);
  ENG_OP(EngineCloseHandle)(&c);
  ASSERT_EQ(Run(db_, "SELECT COUNT(*) FROM orders", &rows), kEngOk);
  EXPECT_EQ(rows, (std::vector<std::string>{"4"}));
  // A value the field cannot hold is refused by the table, not stored cut.
  EXPECT_EQ(Run(db_, "UPDATE orders SET ODATE = 'soon' WHERE ID = 10"), kEngInvalidDate);
  // SQL text is in code page 1252, as the table is; a character the code page
  // lacks can only come from SQL itself, and the table refuses it.
  ASSERT_EQ(Run(db_, "INSERT INTO cust (ID, NAME) VALUES (7, 'Zo\xEB')"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "SELECT NAME FROM cust WHERE NAME = 'Zo\xEB'", &rows), kEngOk);
  EXPECT_EQ(rows, (std::vector<std::string>{"Zo\xEB"}));
  // Character 937 is the Greek capital omega, which code page 1252 does not have. The statement
  // fails rather than storing a replacement.
  EXPECT_EQ(Run(db_, "INSERT INTO cust (ID, NAME) VALUES (8, char(937))"), kEngValueOutOfRange);
}

TEST_F(LocalSql, FailuresCarryTheirDetails) {
  EXPECT_EQ(Run(db_, "SELEC NAME FROM cust"), kEngSqlError);
  // Context 14 holds the SQL error's message and context 20 the statement's text, so a program can
  // show both.
  EXPECT_NE(Context(14).find("syntax error"), std::string::npos) << Context(14);
  EXPECT_EQ(Context(20), "SELEC NAME FROM cust");
  // A table that does not exist is reported as a missing file and not as an SQL error, and context
  // 3 then names it as the statement wrote it.
  EXPECT_EQ(Run(db_, "SELECT * FROM nosuch"), kEngFileNotFound);
  EXPECT_EQ(Context(3), "nosuch");
  EXPECT_EQ(Run(db_, "SELECT NOPE FROM cust"), kEngSqlError);
  EXPECT_NE(Context(14).find("NOPE"), std::string::npos) << Context(14);
  ENGHandle s = 0;
  // The helper Prepare passes 2 at this place. The value 1 is refused when the statement is
  // allocated, before there is a text.
  EXPECT_EQ(ENG_OP(EngineAllocateStatement)(db_, 1, &s), kEngNotApplicable);
}

TEST_F(LocalSql, AnIndexedWhereSeeksThroughTheIndex) {
  // An index file is built while nobody else has the table open: a cursor of the program's holds it back.
  ENGHandle other = 0;
  // Even an ordinary shared cursor is enough to hold the index back.
  ASSERT_EQ(Open("orders", other, 0, 0), kEngOk);
  EXPECT_EQ(Run(db_, "CREATE INDEX BYCUST ON orders (CUSTID)"), kEngExclusiveImpossible);
  // The refusal must come before the index file is made, or a half-built file would be left beside
  // the table.
  EXPECT_FALSE(std::ifstream(Path("BYCUST.NDX")).good());
  ENG_OP(EngineCloseHandle)(&other);
  std::vector<std::string> before;
  // The failed CREATE INDEX must not have disturbed the table's name in SQL, so a plain query is
  // run before the second attempt.
  ASSERT_EQ(Run(db_, "SELECT COUNT(*) FROM orders", &before), kEngOk) << "the table's SQL name still answers";
  EXPECT_EQ(before, (std::vector<std::string>{"5"}));
  ASSERT_EQ(Run(db_, "CREATE INDEX BYCUST ON orders (CUSTID)"), kEngOk) << StackEntry(1).second;
  ASSERT_EQ(Run(db_, "CREATE INDEX BYNAME ON cust (NAME)"), kEngOk) << Context(14);
  EXPECT_TRUE(std::ifstream(Path("BYCUST.NDX")).good());
  std::vector<std::string> plan;
  ASSERT_EQ(Run(db_, "EXPLAIN QUERY PLAN SELECT ID FROM orders WHERE CUSTID = 3", &plan), kEngOk);
  ASSERT_EQ(plan.size(), 1u);
  // The plan names the index file, and the equals sign after it shows a seek on an equal key
  // instead of a walk through the whole index.
  EXPECT_NE(plan[0].find("INDEX 101:BYCUST.NDX ="), std::string::npos) << plan[0];
  ASSERT_EQ(Run(db_, "EXPLAIN QUERY PLAN SELECT ID FROM orders WHERE AMOUNT = 3", &plan), kEngOk);
  // The counter-check: AMOUNT has no index, so the plan must name none.
  EXPECT_EQ(plan[0].find("NDX"), std::string::npos) << plan[0];

  // Inserted through SQL: the open index is maintained and finds the row.
  ASSERT_EQ(Run(db_, "INSERT INTO orders (ID, CUSTID, AMOUNT) VALUES (15, 3, 1.5)"), kEngOk) << Context(14);
  // The ranges test both kinds of limit: > 1 leaves out customer 1, and >= 2 AND < 3 keeps only
  // customer 2's order 13. Comparing with NULL gives no rows, even though an index could be
  // searched for a blank key.
  const QueryCase cases[] = {
      {"SELECT ID FROM orders WHERE CUSTID = 3 ORDER BY ID", {"12", "14", "15"}},
      {"SELECT ID FROM orders WHERE CUSTID > 1 ORDER BY ID", {"12", "13", "14", "15"}},
      {"SELECT ID FROM orders WHERE CUSTID >= 2 AND CUSTID < 3", {"13"}},
      {"SELECT ID FROM orders WHERE CUSTID <= 1 ORDER BY ID", {"10", "11"}},
      {"SELECT ID FROM orders WHERE CUSTID = 9", {}},
      {"SELECT ID FROM orders WHERE CUSTID = NULL", {}},
      {"SELECT ID FROM cust WHERE NAME = 'Cleo'", {"3"}},
      {"SELECT o.ID FROM cust c JOIN orders o ON o.CUSTID = c.ID WHERE c.NAME = 'Bob'", {"13"}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> rows;
    ASSERT_EQ(Run(db_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  // A live answer reading through the table's SQL name goes on reading after the index goes.
  ENGHandle s = Prepare("SELECT ID FROM orders WHERE CUSTID = 3 ORDER BY ID");
  // A live answer goes on reading the table after execution, which is what makes dropping the
  // index under it worth testing.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, 1), kEngOk);
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
  // The index goes while the answer is still open and unread. The drop removes the file at once,
  // and the answer must still give all three orders afterwards.
  ASSERT_EQ(Run(db_, "DROP INDEX orders.BYCUST"), kEngOk) << Context(14);
  EXPECT_FALSE(std::ifstream(Path("BYCUST.NDX")).good());
  EXPECT_EQ(Rows(answer), (std::vector<std::string>{"12", "14", "15"}));
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);
}

// Between statements nothing holds a table, and the index files SQL made on
// it open with it again: a write of a later statement keeps every one of
// them up to date, the first made as well as the last.
TEST_F(LocalSql, TablesAreFreeBetweenStatementsAndTheirSqlIndexesStayUpToDate) {
  // Two indexes on one table, so that a write which kept only the newest of them up to date would
  // be noticed.
  ASSERT_EQ(Run(db_, "CREATE INDEX BYCUST ON orders (CUSTID)"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "CREATE INDEX BYAMT ON orders (AMOUNT)"), kEngOk) << Context(14);
  ENGHandle own = 0;
  // The last argument is 1 here and 0 elsewhere: it asks for exclusive use, which would fail if
  // SQL still held the table or its indexes.
  ASSERT_EQ(Open("orders", own, 0, 1), kEngOk) << "the program takes the table for itself";
  ENG_OP(EngineCloseHandle)(&own);
  // The tables were let go before this, so the insert has to open both index files again before it
  // writes.
  ASSERT_EQ(Run(db_, "INSERT INTO orders (ID, CUSTID, AMOUNT) VALUES (20, 7, 77)"), kEngOk) << Context(14);
  const QueryCase cases[] = {
      {"SELECT ID FROM orders WHERE CUSTID = 7", {"20"}},
      {"SELECT ID FROM orders WHERE AMOUNT = 77", {"20"}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> plan, rows;
    // The plan is checked before the rows. A full scan would find order 20 as well, so the rows
    // alone could not show that the index holds it.
    ASSERT_EQ(Run(db_, "EXPLAIN QUERY PLAN " + std::string(c.text), &plan), kEngOk) << Context(14);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find(".NDX ="), std::string::npos) << c.text << " goes through its index: " << plan[0];
    ASSERT_EQ(Run(db_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  // Dropped, an index is no longer opened with its table.
  ASSERT_EQ(Run(db_, "DROP INDEX orders.BYCUST"), kEngOk) << Context(14);
  std::vector<std::string> rows;
  // The row must still be found by its customer number now that the index on that field is gone.
  ASSERT_EQ(Run(db_, "SELECT ID FROM orders WHERE CUSTID = 7", &rows), kEngOk) << Context(14);
  EXPECT_EQ(rows, (std::vector<std::string>{"20"}));
}

TEST_F(LocalSql, DefinitionsMakeTablesAndRefuseWhatTheyCannotDo) {
  ASSERT_EQ(Run(db_, "CREATE TABLE notes (ID INTEGER, TXT CHAR(20), DUE DATE, DONE BOOLEAN, COST NUMERIC(8,2))"),
            kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "INSERT INTO notes VALUES (1, 'call', '2024-05-06', 1, 2.5)"), kEngOk) << Context(14);
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT * FROM notes.dbf", &rows), kEngOk);
  // Values come back in the table's own types: the 1 stored in the BOOLEAN field reads as "T", and
  // the cost reads as 2.5 without a trailing zero.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|call|2024-05-06|T|2.5"}));
  ENGHandle c = 0;
  ASSERT_EQ(Open("NOTES.DBF", c, 1, 0), kEngOk);
  // Looks at the file through a table cursor, so the width of 20 is the one really stored and not
  // one SQL remembers.
  EXPECT_EQ(std::vector<std::string>({Descriptors(c)[1].name, std::to_string(Descriptors(c)[1].units1)}),
            std::vector<std::string>({"TXT", "20"}));
  ENG_OP(EngineCloseHandle)(&c);

  // The codes tell a caller why a definition failed: the table exists, a field type is unknown,
  // the text does not parse, or the operation is not supported. The unclosed bracket in the third
  // text is deliberate.
  const std::pair<const char *, ENGResult> refusals[] = {
      {"CREATE TABLE notes (ID INTEGER)", kEngTableExists},
      {"CREATE TABLE pics (P PICTURE)", kEngBadField},
      {"CREATE TABLE t (A CHAR(5)", kEngSqlError},
      {"DROP TABLE notes", kEngNotApplicable},
      {"ALTER TABLE notes ADD X CHAR(2)", kEngNotApplicable},
      {"CREATE VIEW v AS SELECT 1", kEngNotApplicable},
  };
  for (const auto &[text, code] : refusals) EXPECT_EQ(Run(db_, text), code) << text;
  EXPECT_TRUE(std::ifstream(Path("notes.DBF")).good()) << "a refused DROP leaves the table";
}

// A Paradox table keeps no deleted records, so it is read and changed
// without the Koral cursor's hiding of them.
TEST_F(LocalSql, AParadoxTableIsReadAndChangedAsAKoralOneIs) {
  constexpr uint16_t kParadoxAlpha = 0x101, kParadoxLong = 0x10B;
  // The extension selects the kind of table, and its field types are numbered differently from
  // Koral's. The integer field is given no length because its type fixes the size.
  ASSERT_EQ(Create("PARTS.DB", {{"ID", kParadoxLong, 0, 0}, {"NAME", kParadoxAlpha, 10, 0}}, 0), kEngOk);
  ASSERT_EQ(Run(db_, "INSERT INTO \"parts.db\" VALUES (1, 'bolt'), (2, 'nut'), (3, 'pin')"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "UPDATE \"parts.db\" SET NAME = 'washer' WHERE ID = 2"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "DELETE FROM \"parts.db\" WHERE ID = 3"), kEngOk) << Context(14);
  // Insert, update and delete leave parts 1 and 2. The last case joins a Koral table with a
  // Paradox one, and Cleo drops out of it because part 3 was deleted.
  const QueryCase cases[] = {
      {"SELECT ID, NAME FROM \"parts.db\" ORDER BY ID", {"1|bolt", "2|washer"}},
      {"SELECT COUNT(*) FROM \"PARTS.DB\"", {"2"}},
      {"SELECT c.NAME, p.NAME FROM cust c JOIN \"parts.db\" p ON p.ID = c.ID ORDER BY c.ID", {"Ann|bolt", "Bob|washer"}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> rows;
    ASSERT_EQ(Run(db_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST_F(LocalSql, MemoTextIsReadAndWrittenAsText) {
  ASSERT_EQ(Run(db_, "CREATE TABLE notes (ID INTEGER, TXT MEMO)"), kEngOk) << Context(14);
  // Long enough to show that neither the statement nor the memo is cut at some small buffer's
  // size.
  std::string longText(3000, 'x');
  ASSERT_EQ(Run(db_, "INSERT INTO notes VALUES (1, 'caf\xE9 au lait'), (2, NULL), (3, '" + longText + "')"), kEngOk)
      << Context(14);
  ASSERT_EQ(Run(db_, "UPDATE notes SET TXT = 'the other text' WHERE ID = 2"), kEngOk) << Context(14);
  // Only ID is set, yet the whole record is written back. The length query below finds 3000
  // characters under the new ID, so the memo kept its text.
  ASSERT_EQ(Run(db_, "UPDATE notes SET ID = 4 WHERE ID = 3"), kEngOk) << "the memo is carried along unchanged";
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT ID, TXT FROM notes WHERE TXT LIKE '%text%' OR TXT LIKE 'caf%' ORDER BY ID", &rows), kEngOk);
  // The long text of record 4 matches neither pattern, and record 2, inserted as NULL, is found by
  // its updated text.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|caf\xE9 au lait", "2|the other text"}));
  ASSERT_EQ(Run(db_, "SELECT length(TXT) FROM notes WHERE ID = 4", &rows), kEngOk);
  EXPECT_EQ(rows, (std::vector<std::string>{"3000"}));
  ASSERT_EQ(Run(db_, "UPDATE notes SET TXT = NULL WHERE ID = 1"), kEngOk);
  ASSERT_EQ(Run(db_, "SELECT ID FROM notes WHERE TXT IS NULL", &rows), kEngOk);
  // Record 2 began as NULL but was given a text since, so only record 1 is left without one.
  EXPECT_EQ(rows, (std::vector<std::string>{"1"}));
  // A character the code page lacks can only come from SQL itself.
  EXPECT_EQ(Run(db_, "UPDATE notes SET TXT = char(937) WHERE ID = 2"), kEngValueOutOfRange);

  // The memo file holds the texts as any reader of the format sees them.
  ENGHandle c = 0;
  ASSERT_EQ(Open("NOTES.DBF", c, 1, 0), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  std::vector<uint8_t> record(p.recordSize);
  // A distance of 2 from the start reaches the second record, the one with ID 2. It was also the
  // target of the refused update just above, so its earlier text must still be there.
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, record.data(), nullptr), kEngOk);
  // The field is given by its number, counted from 1, and the last argument 1 opens it for
  // reading. A memo has to be opened before its bytes can be read.
  ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, record.data(), 2, 1), kEngOk);
  char text[32] = "";
  uint32_t read = 0;
  ASSERT_EQ(ENG_OP(EngineReadBLOBBytes)(c, record.data(), 2, 0, sizeof text - 1, text, &read), kEngOk);
  // The text is built from the count of bytes read, so the check does not depend on a terminating
  // zero from the engine.
  EXPECT_EQ(std::string(text, read), "the other text");
  // An opened memo is freed before its cursor is closed.
  ENG_OP(EngineFreeBLOBField)(c, record.data(), 2);
  ENG_OP(EngineCloseHandle)(&c);
}

// A memo of an answer is a BLOB field holding the whole text: opened, it
// reads the row's text; written, the row's next write stores it; the BLOB
// operations refuse what they refuse on a table.
TEST_F(LocalSql, AnAnswersMemoIsABlobFieldOfTheRow) {
  ASSERT_EQ(Run(db_, "CREATE TABLE notes (ID INTEGER, TXT MEMO)"), kEngOk) << Context(14);
  const std::string longText(3000, 'x');
  ASSERT_EQ(Run(db_, "INSERT INTO notes VALUES (1, 'short'), (2, '" + longText + "')"), kEngOk) << Context(14);
  for (int mode : {1, 2}) {  // live, then a copy of the rows
    // TXT is selected first, so the memo is field 1 of the answer although it is field 2 of the
    // table.
    ENGHandle s = Prepare("SELECT TXT, ID FROM notes ORDER BY ID");
    ASSERT_EQ(ENG_OP(EngineSetProperty)(s, kPropStatementAnswerMode, uint32_t(mode)), kEngOk);
    ENGHandle answer = 0;
    ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk) << Context(14);
    std::vector<EngineFieldDescriptor> d = Descriptors(answer);
    EXPECT_EQ(d[0].type, 3) << mode;
    EXPECT_EQ(d[0].subtype, 22) << "a memo";
    EngineCursorProperties p{};
    ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(answer, &p), kEngOk);
    std::vector<uint8_t> record(p.recordSize);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, record.data(), nullptr), kEngOk);
    // The second fetch stands on the row with ID 2, the one with the long text, and everything
    // below works on it.
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(answer, 0, record.data(), nullptr), kEngOk);
    // The copy is taken after the live answer's write.
    EXPECT_EQ(RowText(answer, record), (mode == 1 ? longText : "edited 1") + "|2") << mode;
    // Refusals: not a BLOB field, not open, opened twice, read past the end,
    // written while opened for reading.
    uint32_t size = 0, read = 0;
    char byte = 0;
    // Field 2 of the answer is the number ID, which cannot be opened as a memo.
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(answer, record.data(), 2, 1), kEngBadField);
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(answer, record.data(), 1, &size), kEngNotApplicable);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(answer, record.data(), 1, 1), kEngOk);
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(answer, record.data(), 1, 1), kEngBlobAlreadyOpen);
    // In the live pass the text has 3000 bytes, so 3001 lies just past the end. In the second pass
    // it has only the 8 bytes of "edited 1".
    EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(answer, record.data(), 1, 3001, 1, &byte, &read), kEngBlobOffsetBeyondSize);
    EXPECT_EQ(ENG_OP(EngineWriteBLOBBytes)(answer, record.data(), 1, 0, 1, "y"), kEngBlobReadOnly);
    // Must come before the field is opened for writing, since a second open of an open memo is
    // refused.
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(answer, record.data(), 1), kEngOk);
    // A new text, written with the row.
    const std::string edited = "edited " + std::to_string(mode);
    // The last argument 0 opens the memo for writing, where 1 allowed reading only.
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(answer, record.data(), 1, 0), kEngOk);
    // The new text is shorter than the 3000 bytes it replaces in the live pass. The old text is
    // cut to nothing first, so that no rest of it is left behind the new one.
    ASSERT_EQ(ENG_OP(EngineTruncateBLOB)(answer, record.data(), 1, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(answer, record.data(), 1, 0, uint32_t(edited.size()), edited.data()), kEngOk);
    // The memo's bytes reach the row only with this write, which also closes the memo, so no
    // separate free follows.
    ASSERT_EQ(ENG_OP(EngineModifyRecord)(answer, record.data(), 0), kEngOk) << Context(14);
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(answer, record.data(), 1, &size), kEngNotApplicable) << "closed by the write";
    // Reads the row again, so the comparison is with what was stored and not with the buffer that
    // was just written.
    ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(answer, 0, record.data(), nullptr), kEngOk);
    EXPECT_EQ(RowText(answer, record), edited + "|2");
    ENG_OP(EngineCloseHandle)(&answer);
    ENG_OP(EngineFreeStatement)(&s);
  }
  // Only the live answer's write reached the table.
  std::vector<std::string> rows;
  // The second pass wrote "edited 2" to its copy. The table must still hold the text of the live
  // pass.
  ASSERT_EQ(Run(db_, "SELECT TXT FROM notes WHERE ID = 2", &rows), kEngOk);
  EXPECT_EQ(rows, std::vector<std::string>{"edited 1"});
}

// Statement texts are in the engine's code page like the tables: accented
// literals find the records' text, and accented table names resolve in the
// pre-scan, as bare SQL names and in definitions.
TEST_F(LocalSql, AccentedLiteralsAndNamesInStatementTexts) {
  // The table is created with a capital accented letter and addressed below with the small one, so
  // matching names without regard to case has to work beyond plain ASCII.
  ASSERT_EQ(Create("CAF\xC9.DBF", {{"ID", kKoralNumeric, 4, 0}, {"NOM", kKoralCharacter, 12, 0}}, 3), kEngOk);
  Fill("CAF\xC9.DBF", {{"1", "cr\xE8me"}, {"2", "na\xEFve"}});
  // Byte 80 is the euro sign in code page 1252. It sits outside the range that set shares with
  // Latin-1, so a conversion that merely widened the bytes would get it wrong.
  ASSERT_EQ(Run(db_, "INSERT INTO caf\xE9 (ID, NOM) VALUES (3, 'M\xFCller \x80')"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "CREATE TABLE r\xE9sum\xE9 (TITRE CHAR(10))"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "INSERT INTO r\xE9sum\xE9.dbf VALUES ('\xE9t\xE9')"), kEngOk) << Context(14);
  ASSERT_EQ(Run(db_, "CREATE INDEX BYNOM ON caf\xE9 (NOM)"), kEngOk) << Context(14);
  // The search for "creme" must find nothing: an accented letter is not equal to its plain form.
  // The last case joins an accented field with a literal, so the result has to be converted back
  // to the code page correctly.
  const QueryCase cases[] = {
      {"SELECT ID FROM caf\xE9.dbf WHERE NOM = 'cr\xE8me'", {"1"}},
      {"SELECT ID FROM CAF\xC9 WHERE NOM LIKE 'na\xEF%'", {"2"}},
      {"SELECT NOM FROM \"caf\xE9\" WHERE ID = 3", {"M\xFCller \x80"}},
      {"SELECT ID FROM caf\xE9 WHERE NOM = 'creme'", {}},
      {"SELECT TITRE || '!' FROM r\xE9sum\xE9", {"\xE9t\xE9!"}},
  };
  for (const QueryCase &c : cases) {
    std::vector<std::string> rows;
    ASSERT_EQ(Run(db_, c.text, &rows), kEngOk) << c.text << ": " << Context(14);
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  std::vector<std::string> plan;
  ASSERT_EQ(Run(db_, "EXPLAIN QUERY PLAN SELECT ID FROM caf\xE9 WHERE NOM = 'cr\xE8me'", &plan), kEngOk) << Context(14);
  ASSERT_EQ(plan.size(), 1u);
  // The accented literal must be usable as a key in the index, not only for comparing record by
  // record.
  EXPECT_NE(plan[0].find("BYNOM.NDX ="), std::string::npos) << plan[0];

  // The table holds what the text said, in its own code page.
  ENGHandle c = 0;
  ASSERT_EQ(Open("CAF\xC9.DBF", c, 1, 0), kEngOk);
  std::vector<std::string> names;
  std::vector<uint8_t> r = Blank(c);
  while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) names.push_back(Text(c, r, 2));
  // Read through a table cursor, the values keep the blanks that fill the field to its 12
  // characters: 5 letters and 7 blanks for the first, 8 characters and 4 blanks for the last.
  EXPECT_EQ(names, (std::vector<std::string>{"cr\xE8me       ", "na\xEFve       ", "M\xFCller \x80    "}));
  ENG_OP(EngineCloseHandle)(&c);
}

TEST_F(LocalSql, AnAnswerSavedIsATableOfItsOwn) {
  // Mixes grouped, counted, summed, date and comparison fields, so the save has to work out a
  // field type for results that no table field describes directly. BIG is 1 for customers 1 and 3,
  // whose largest orders are 250 and 120, and 0 for customer 2 with 99.99.
  ENGHandle s = Prepare("SELECT CUSTID, COUNT(*) AS N, SUM(AMOUNT) AS TOTAL, MAX(ODATE) AS LAST, "
                        "MAX(AMOUNT) > 100 AS BIG FROM orders GROUP BY CUSTID ORDER BY CUSTID");
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk);
  using Save = ENGResult(ENGHandle, ENGHandle, const char *, const char *, uint16_t, uint16_t);
  // The first handle is the statement and the second its open answer. The result is written as a
  // Koral table called TOTALS.
  ASSERT_EQ(Op<Save>(kOrdEngineSaveStatementResult)(s, answer, "TOTALS", "KORAL", 1, 0), kEngOk) << StackEntry(1).second;
  // Saving again replaces the table.
  ASSERT_EQ(Op<Save>(kOrdEngineSaveStatementResult)(s, answer, "TOTALS", "KORAL", 1, 0), kEngOk);
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT * FROM totals.dbf", &rows), kEngOk) << Context(14);
  // There are three rows and not six, so the second save did not append. The names N, TOTAL, LAST
  // and BIG became ordinary fields, and LAST is still a date.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|2|330.5|2024-02-03|1", "2|1|99.99|2024-03-01|0",
                                            "3|2|135|2024-02-10|1"}));
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);
}

// The host's progress reports, each as its percentage and message.
std::vector<std::string> *progressSeen = nullptr;
// A plain function has no access to the test's variables, so it adds to the vector that
// progressSeen points to. That pointer must be set before the callback is registered. The third
// argument is the report the engine filled in.
uint32_t SeeProgress(uint32_t, uintptr_t, void *record) {
  const auto *report = static_cast<const EngineProgress *>(record);
  progressSeen->push_back(std::to_string(report->percent) + " " + report->message);
  // The answer 2 asks to stop, as in the cancel callback further down. It is given on purpose, to
  // show that the last report comes too late to undo the save.
  return 2;
}

// A save, however short, ends with a report of the count of records saved
// (a message, no percentage); an answer to stop then leaves the saved table.
TEST_F(LocalSql, ASavedAnswerReportsItsCountOfRecords) {
  ENGHandle s = Prepare("SELECT CUSTID FROM orders ORDER BY CUSTID");
  ENGHandle answer = 0;
  ASSERT_EQ(ENG_OP(EngineExecuteStatement)(s, &answer), kEngOk);
  std::vector<std::string> seen;
  progressSeen = &seen;
  EngineProgress buffer{};
  // Registers the reports under number 23, with the buffer the engine writes each report into and
  // its size.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 23, 0, sizeof buffer, &buffer, &SeeProgress), kEngOk);
  using Save = ENGResult(ENGHandle, ENGHandle, const char *, const char *, uint16_t, uint16_t);
  EXPECT_EQ(Op<Save>(kOrdEngineSaveStatementResult)(s, answer, "CUSTIDS", "KORAL", 1, 0), kEngOk);
  // Unregisters the callback before progressSeen is cleared, since a later report would otherwise
  // go through a null pointer.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 23, 0, 0, nullptr, nullptr), kEngOk);
  progressSeen = nullptr;
  // The percentage is -1 when a report carries only a message. The count is that of the fixture's
  // five orders.
  EXPECT_EQ(seen, (std::vector<std::string>{"-1 5 records"}));
  std::vector<std::string> rows;
  ASSERT_EQ(Run(db_, "SELECT COUNT(*) FROM custids.dbf", &rows), kEngOk) << Context(14);
  // All five records are there although the callback answered with a request to stop.
  EXPECT_EQ(rows, (std::vector<std::string>{"5"}));
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineFreeStatement)(&s);
}

// Counts its calls and asks for the statement to be stopped. The second argument is the number
// given at registration, and the test passes the address of its counter there.
uint32_t LocalSqlCancel(uint32_t, uintptr_t calls, void *) {
  ++*reinterpret_cast<int *>(calls);
  return 2;
}

TEST_F(LocalSql, TheQueryCancelCallbackStopsALongStatement) {
  int calls = 0;
  // Registered under number 20 with no buffer, because this callback has no report to look at.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 20, uintptr_t(&calls), 0, nullptr, &LocalSqlCancel), kEngOk);
  // The recursive part has no limit, so the statement would never finish by itself. Only the
  // callback's answer can end it.
  EXPECT_EQ(Run(db_, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT COUNT(*) FROM n, cust"),
            kEngStatementCancelled);
  // One answer is enough: the engine must stop at once and not ask again while it unwinds.
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// 0x6009B: the table a field of the answer comes from; 0x60004: the
// statement's language driver, its database's.
TEST_F(LocalSql, StatementsTellWhereTheirFieldsComeFrom) {
  ENGHandle s = Prepare("SELECT c.NAME, o.AMOUNT * 2 AS TWICE FROM cust c JOIN orders.dbf o ON o.CUSTID = c.ID");
  // Each row gives the field asked about, the expected code and the origin. NAME leads to the
  // table cust and not to its alias c. TWICE is computed, so it is accepted but has no origin, and
  // it is found in small letters. CITY belongs to the table but not to the answer, so it is
  // refused.
  const struct {
    const char *field;
    ENGResult result;
    const char *origin;
  } cases[] = {{"NAME", kEngOk, "cust"}, {"twice", kEngOk, ""}, {"CITY", kEngBadField, ""}};
  for (const auto &k : cases) {
    // One buffer serves both ways: the field's name goes in at the start, and the table's name
    // comes back at offset 32. It is cleared for every case, so an origin left from the case
    // before cannot pass for a new one.
    char buffer[293] = {};
    std::strcpy(buffer, k.field);
    uint16_t length = 0;
    EXPECT_EQ(ENG_OP(EngineGetProperty)(s, kPropStatementFieldOrigin, buffer, sizeof buffer, &length), k.result)
        << k.field;
    EXPECT_STREQ(buffer + 32, k.origin) << k.field;
  }
  char driver[32] = {}, expected[32] = {};
  uint16_t length = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(s, kPropStatementLanguageDriver, driver, sizeof driver, &length), kEngOk);
  // The expected name is asked of the database itself, so the test does not depend on which driver
  // is configured.
  ASSERT_EQ(ENG_OP(EngineOrdinal871)(db_, expected), kEngOk);
  EXPECT_STREQ(driver, expected);
  // Two empty names would compare as equal, so this makes sure that a driver was really reported.
  EXPECT_NE(std::string(driver), "");
  ENG_OP(EngineFreeStatement)(&s);
}

}  // namespace

// Queries and their rowsets as scripts use them, on a three-record Koral
// fixture: moving through the rows, the edit cycle with its can-events in
// their order (a false answer blocks), bookmarks, field objects that keep
// their identity across a requery, and the query's open and close.
#include <gtest/gtest.h>

#include <string>

#include "data/access/rowset.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class RowsetScriptTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("people.dbf", KoralTableBytes(customerFields, {{"Ann", "   12.50"}, {"Bob", "    3.00"}, {"Cy", "    7.25"}}));
    ASSERT_EQ(Run("q = new Query(\"select * from people\"); r = q.rowset"), "");
  }
};

TEST_F(RowsetScriptTest, TheRowsetMovesThroughTheRows) {
  RunCases({
      {"? r.className + \" \" + r.live + \" \" + r.state + \" \" + q.active", "Rowset true 2 true\n"},
      {"? r.count()", "         3\n"},
      {"? r.rowNo", "         1\n"},
      {"? r.next() + \" \" + r.rowNo", "true 2\n"},
      {"? r.next(2) + \" \" + r.endOfSet", "false true\n"},
      {"? r.last() + \" \" + r.rowNo", "true 3\n"},
      {"? r.next(-5) + \" \" + r.endOfSet", "false true\n"},
      {"? r.first() + \" \" + r.rowNo", "true 1\n"},
      {"? r.goto(3) + \" \" + r.rowNo", "true 3\n"},
      {"r.next(1, 2)", Error(59, "1")},
      {"r.next(\"a\")", Error(163)},
      {"r.goto(\"a\")", Error(163)},
  });
}

// Past either end of the set no field has a value to read, nor takes one
// (nothing is left to write when the rowset closes); a row held by
// lockRow() counts as being edited, with or without autoEdit.
TEST_F(RowsetScriptTest, NoRowPastTheEndsAndALockedRowIsEdited) {
  RunCases({
      {"? r.next(100) + \" \" + r.endOfSet", "false true\n"},
      {"? r.fields[\"name\"].value", Error(65)},
      {"r.fields[\"name\"].value = \"Zed\"", Error(65)},
      {"e = new Query(\"select * from orders\"); ? e.rowset.endOfSet", "true\n"},
      {"e.rowset.fields[\"name\"].value = \"Zed\"", Error(65)},
      {"e.active = false; use orders; ? reccount(); use", "         0\n"},
      {"? r.next(-100) + \" \" + r.endOfSet", "false true\n"},
      {"? r.fields[\"name\"].value", Error(65)},
      {"? r.last() + \" \" + r.fields[\"name\"].value", "true Cy\n"},
      {"r.autoEdit = false; ? r.state", "         1\n"},
      {"? r.lockRow() + \" \" + r.state", "true 2\n"},
      {"? r.unlock() + \" \" + r.state", "true 1\n"},
      // The table's last update, as the table's own header gives it.
      {"use people; ? (lupdate() == r.LastUpdate) + \" \" + type(\"r.LastUpdate\"); use", "true D\n"},
  });
}

TEST_F(RowsetScriptTest, FieldValuesAreReadAndEditsAreSaved) {
  RunCases({
      {"? r.fields[\"name\"].value + \"|\" + r.fields[\"amount\"].value", "Ann|12.50\n"},
      {"r.next()", ""},
      {"r.fields[\"amount\"].value = 99.5", ""},
      {"? r.modified + \" \" + r.fields[\"amount\"].value", "true 99.50\n"},
      {"? r.save() + \" \" + r.modified", "true false\n"},
      {"r.beginAppend()", ""},
      {"r.fields[\"name\"].value = \"Dee\"", ""},
      {"r.fields[\"amount\"].value = 1", ""},
      {"r.save()", ""},
      {"r.fields[\"name\"].value = 5", Error(163)},
      {"r.abandon()", ""},
      {"q2 = new Query(\"select * from people\"); r2 = q2.rowset", ""},
      {"r2.next()", ""},
      {"? r2.fields[\"amount\"].value", "        99.50\n"},
      {"r2.last()", ""},
      {"? r2.fields[\"name\"].value + \"|\" + r2.count()", "Dee|4\n"},
      {"r2.next()", ""},
      {"? r2.endOfSet", "true\n"},
      {"? r2.fields[\"name\"].value", Error(65)},
      {"f = r2.fields[\"name\"]; q2 = null; r2 = null", ""},
      {"? f.value", "! Velmora: Object has been released"},
  });
}

TEST_F(RowsetScriptTest, CanEventsComeInOrderAndAFalseAnswerBlocks) {
  RunCases({
      {"log = \"\"", ""},
      {"r.canNavigate = {|| (log += \"N\") != \"\"}", ""},
      {"r.canSave = {|| (log += \"S\") == \"\"}", ""},
      {"r.onNavigate = {|| log += \"n\"}", ""},
      {"? r.next() + \" \" + log + \" \" + r.rowNo", "true Nn 2\n"},
      {"r.modified = true", ""},
      {"log = \"\"", ""},
      {"? r.next() + \" \" + log + \" \" + r.rowNo", "false NS 2\n"},
      {"r.canSave = null", ""},
      {"r.canNavigate = {|| false}", ""},
      {"log = \"\"", ""},
      {"? r.first() + \" \" + log + \" \" + r.rowNo", "false  2\n"},
  });
}

TEST_F(RowsetScriptTest, AppendSaveAbandonAndDeleteAnswerWhetherTheyDidIt) {
  RunCases({
      {"log = \"\"", ""},
      {"r.onAppend = {|| log += \"a\"}", ""},
      {"r.onSave = {|| log += \"s\"}", ""},
      {"r.onDelete = {|| log += \"d\"}", ""},
      {"r.canDelete = {|| (log += \"D\") != \"\"}", ""},
      {"? r.beginAppend() + \" \" + r.state", "true 3\n"},
      {"r.modified = true", ""},
      {"? r.save() + \" \" + r.count() + \" \" + log", "true 4 as\n"},
      {"? r.beginAppend() + \" \" + r.delete() + \" \" + r.count()", "true true 4\n"},
      {"? log", "asaD\n"},
      {"r.first()", ""},
      {"? r.delete() + \" \" + r.count()", "true 3\n"},
      {"? log", "asaDDd\n"},
      {"r.canAbandon = {|| false}", ""},
      {"? r.abandon()", "false\n"},
      {"r.canAbandon = null", ""},
      {"r.beginAppend()", ""},
      {"? r.abandon() + \" \" + r.state + \" \" + r.count()", "true 2 3\n"},
      {"r.canSave = {|| false}", ""},
      {"r.beginAppend(); r.modified = true", ""},
      {"? r.save() + \" \" + r.count()", "false 3\n"},
  });
}

TEST_F(RowsetScriptTest, ARowsetClosedForGoodWritesItsModifiedRow) {
  RunCases({
      {"r.beginAppend(); r.modified = true", ""},
      {"r = null; q = null", ""},
      {"q2 = new Query(\"select * from people\")", ""},
      {"? q2.rowset.count()", "         4\n"},
  });
}

TEST_F(RowsetScriptTest, BookmarksLeadBackAndBelongToTheirRowset) {
  RunCases({
      {"r.next()", ""},
      {"b = r.bookmark()", ""},
      {"r.last()", ""},
      {"? r.goto(b) + \" \" + r.rowNo", "true 2\n"},
      {"q2 = new Query(\"select * from people\")", ""},
      {"q2.rowset.goto(b)", Error(184)},
      // A rowset number given again to a rowset of another table does not
      // make an old bookmark its own.
      {"q = new Query(\"select * from customer\"); q.rowset.goto(1); c = q.rowset.bookmark()", ""},
      {"q = null; q3 = new Query(\"select * from people\"); ? q3.rowset.count()", "         3\n"},
      {"q3.rowset.goto(c)", Error(184)},
  });
}

TEST_F(RowsetScriptTest, FieldObjectsKeepTheirIdentityAcrossARequery) {
  RunCases({
      {"f = r.fields[\"amount\"]", ""},
      {"? r.fields.length + \" \" + f.fieldName + \" \" + f.length + \" \" + f.decimalLength",
       "2 AMOUNT 8 2\n"},
      {"q.requery()", ""},
      {"? r.fields[\"amount\"] == f", "true\n"},
      {"q.sql = \"select * from customer\"", ""},
      {"? r.count()", "         1\n"},
  });
}

TEST_F(RowsetScriptTest, AQueryOpensOnlyWhatItsEventsAndDatabaseAllow) {
  RunCases({
      {"q = new Query()", ""},
      {"q.active = true", ""},
      {"? q.active + \" \" + q.rowset.handle", "true 0\n"},
      {"q = new Query()", ""},
      {"q.sql = \"select * from people\"", ""},
      {"q.canOpen = {|| false}", ""},
      {"q.active = true", ""},
      {"? q.active + \" \" + q.rowset.handle", "false 0\n"},
      {"q.canOpen = null", ""},
      {"q.rowset.canOpen = {|| false}", ""},
      {"q.active = true", ""},
      {"? q.active", "false\n"},
      {"q = new Query(5)", Error(163)},
      {"q = new Query()", ""},
      {"q.prepare()", Error(52)},
      {"q.database = q", Error(38)},
      {"q.session = q", Error(64)},
      {"d = new Database(); d.active = true; q.database = d; q.sql = \"select * from people\"", ""},
      {"q.active = true", Error(241, "")},
  });
}

TEST_F(RowsetScriptTest, AQueryRunsInItsSession) {
  RunCases({
      {"s = new Session()", ""},
      {"q = new Query(); q.session = s; q.sql = \"select * from people\"; q.active = true", ""},
      {"? q.rowset.count()", "         3\n"},
      {"q.session = s", Error(39)},
  });
}

// Locate, filter and canGetRow on people: two CA rows, and names holding a
// quote and ending in a backslash.
class LocateFilterScriptTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    std::string bytes = KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"O'Brien", "NY", "  20"},
                                                       {"Cy", "CA", "  30"}, {"Dee\\", "TX", "  40"}});
    bytes[29] = 0x01;  // a language driver: a table that can hold tags
    temp_.write("people.dbf", bytes);
    ASSERT_EQ(Run("q = new Query(\"select * from people\"); r = q.rowset; bs = \"\\\\\""), "");
  }
};

TEST_F(LocateFilterScriptTest, AFilterByFormMatchesTheTypedValuesAsTheyAre) {
  RunCases({
      {"? bs.length + bs", "1\\\n"},
      {"? r.beginFilter() + \" \" + r.state + \" \" + r.fields[\"name\"].value.length", "true 4 0\n"},
      {"r.fields[\"name\"].value = \"O'Brien\"", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.fields[\"name\"].value + \" \" + r.state", "true 1 O'Brien 2\n"},
      {"? r.filter", "NAME='O\\'Brien'\n"},
      {"? r.clearFilter() + \" \" + r.count() + \" \" + r.filter.length", "true 4 0\n"},
      {"r.beginFilter(); r.fields[\"name\"].value = \"Dee\" + bs", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.fields[\"age\"].value", "true 1 40\n"},
      {"? r.filter", "NAME='Dee\\\\'\n"},
      {"r.beginFilter(); r.fields[\"state\"].value = \"CA\"; r.fields[\"age\"].value = 30", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.fields[\"name\"].value", "true 1 Cy\n"},
      {"? r.filter", "STATE='CA' AND AGE=30\n"},
      {"r.filterOptions = 3; r.beginFilter(); r.fields[\"name\"].value = \"o\"", ""},
      {"? r.applyFilter() + \" \" + r.count() + \" \" + r.fields[\"name\"].value", "true 1 O'Brien\n"},
      {"r.beginFilter()", ""},
      {"? r.applyFilter() + \" \" + r.state + \" \" + r.count()", "false 2 4\n"},
      {"r.applyFilter()", Error(205)},
  });
}

TEST_F(LocateFilterScriptTest, ConditionTextsFilterAndLocateWhatTheEngineCanJudge) {
  RunCases({
      {"r.filter = \"state == 'CA' && age > 15\"", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value + \" \" + r.filter", "1 Cy state == 'CA' && age > 15\n"},
      {"r.filter = \"name = \\\"O'Brien\\\"\"", ""},
      {"? r.count() + \" \" + r.rowNo", "1 2\n"},
      {"r.filter = \"\"", ""},
      {"? r.count()", "         4\n"},
      {"r.filter = \"age * 2 > 30\"", Error(63, "age * 2 > 30")},
      {"? r.count() + \" \" + r.filter", "4 age * 2 > 30\n"},
      {"? r.applyLocate(\"state = 'CA'\") + \" \" + r.rowNo + \" \" + r.count()", "true 1 4\n"},
      {"? r.locateNext() + \" \" + r.rowNo", "true 3\n"},
      {"r.applyLocate(5)", Error(163)},
  });
}

// The values typed into a form are search values: saving or closing the
// rowset never writes them over the current row.
TEST_F(LocateFilterScriptTest, AFormIsNeverWrittenAsARow) {
  RunCases({
      {"r.beginFilter(); r.fields[\"name\"].value = \"Zed\"", ""},
      {"? r.save() + \" \" + r.state + \" \" + r.fields[\"name\"].value", "false 2 Ann\n"},
      {"r.beginLocate(); r.fields[\"name\"].value = \"Zed\"", ""},
      {"q = null; r = null", ""},
      {"q = new Query(\"select * from people\"); r = q.rowset", ""},
      {"? r.fields[\"name\"].value + \" \" + r.count()", "Ann 4\n"},
  });
}

TEST_F(LocateFilterScriptTest, ALocateFindsMatchesWithoutFilteringTheMoves) {
  RunCases({
      {"r.locateNext()", Error(92)},
      {"? r.beginLocate() + \" \" + r.state", "true 5\n"},
      {"r.fields[\"state\"].value = \"CA\"", ""},
      {"r.next()", ""},
      {"? r.state + \" \" + r.rowNo", "2 2\n"},
      {"r.beginLocate(); r.fields[\"state\"].value = \"CA\"", ""},
      {"? r.applyLocate() + \" \" + r.rowNo + \" \" + r.count()", "true 1 4\n"},
      {"? r.next() + \" \" + r.fields[\"name\"].value", "true O'Brien\n"},
      {"? r.locateNext() + \" \" + r.rowNo", "true 3\n"},
      {"? r.locateNext() + \" \" + r.endOfSet", "false true\n"},
      {"r.first(); r.beginLocate(); r.fields[\"name\"].value = \"Dee\" + bs", ""},
      {"? r.applyLocate() + \" \" + r.rowNo", "true 4\n"},
      {"r.locateNext(1, 2)", Error(59, "1")},
      {"r.locateNext(\"a\")", Error(163)},
  });
}

// With an index in use, typed values that are its leading key fields are
// sought as a key (whole, or by the typed text's first characters), and
// locateNext steps through the rows with that key in the index's order.
TEST_F(LocateFilterScriptTest, ALocateThroughTheIndexInUseSeeksItsKey) {
  RunCases({
      {"q = null; r = null; use people exclusive", ""},
      {"index on state tag state", ""},
      {"index on name tag name", ""},
      {"use", ""},
      {"q = new Query(\"select * from people\"); r = q.rowset; r.indexName = \"state\"", ""},
      {"r.beginLocate(); r.fields[\"state\"].value = \"CA\"", ""},
      {"? r.applyLocate() + \" \" + r.rowNo + \" \" + r.state", "true 1 2\n"},
      {"? r.next() + \" \" + r.rowNo", "true 3\n"},
      {"r.first(); r.beginLocate(); r.fields[\"state\"].value = \"CA\"; r.applyLocate()", ""},
      {"? r.locateNext() + \" \" + r.rowNo", "true 3\n"},
      {"? r.locateNext() + \" \" + r.endOfSet", "false true\n"},
      {"r.beginLocate(); r.fields[\"state\"].value = \"ZZ\"", ""},
      {"? r.applyLocate() + \" \" + r.endOfSet", "false true\n"},
      {"r.locateNext()", Error(92)},
      // A typed value the key does not hold still counts.
      {"r.beginLocate(); r.fields[\"state\"].value = \"CA\"; r.fields[\"age\"].value = 30", ""},
      {"? r.applyLocate() + \" \" + r.rowNo", "true 3\n"},
      {"r.indexName = \"name\"; r.locateOptions = 1; r.beginLocate(); r.fields[\"name\"].value = \"O'\"", ""},
      {"? r.applyLocate() + \" \" + r.fields[\"name\"].value", "true O'Brien\n"},
      {"? r.locateNext() + \" \" + r.endOfSet", "false true\n"},
      {"r.locateOptions = 0; r.beginLocate(); r.fields[\"name\"].value = \"Cy\"; r.applyLocate()", ""},
      {"r.indexName = \"state\"", ""},
      {"r.locateNext()", Error(92)},
  });
}

TEST_F(LocateFilterScriptTest, CanGetRowDecidesWhichRowsTheRowsetShows) {
  RunCases({
      {"r.next()", ""},
      {"r.canGetRow = {|| r.fields[\"state\"].value == \"CA\"}", ""},
      {"? r.rowNo + \" \" + r.count()", "1 2\n"},
      {"? r.next() + \" \" + r.fields[\"name\"].value", "true Cy\n"},
      {"? r.next() + \" \" + r.endOfSet", "false true\n"},
      {"q.requery()", ""},
      {"? r.count()", "         2\n"},
      {"r.canGetRow = null", ""},
      {"? r.count()", "         4\n"},
      {"r.canGetRow = {|| 5}", Error(163)},
      {"r.canGetRow = {|| r.next()}", Error(69)},
  });
}

// The filter function (a code block, set natively: scripts name no such
// property): a condition on the rowset's fields goes to the engine as a
// tree, any other block is called for each row; a reopen applies it again.
TEST_F(LocateFilterScriptTest, AFilterFunctionJudgesEachRowAndStaysAcrossAReopen) {
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  const auto setFunction = [&](const char *expression) {
    CVar value, stored;
    CVar::Init(value);
    CVar::Init(stored);
    EXPECT_TRUE(EvaluateExpressionText(expression, value)) << expression;
    const int error = RaisedError([&] { rowset->FilterFunction(value, 1, stored); });
    CVar::Release(value);
    CVar::Release(stored);
    return error;
  };
  EXPECT_EQ(setFunction("{|| r.fields[\"state\"].value == \"CA\"}"), 0);
  RunCases({
      {"? r.count() + \" \" + r.fields[\"name\"].value", "2 Ann\n"},
      {"? r.next() + \" \" + r.fields[\"name\"].value + \" \" + r.next()", "true Cy false\n"},
      {"q.requery(); ? r.count() + \" \" + r.fields[\"name\"].value", "2 Ann\n"},
  });
  EXPECT_EQ(setFunction("{|| age > 15 && state != \"CA\"}"), 0);
  RunCases({{"? r.count() + \" \" + r.fields[\"name\"].value", "2 O'Brien\n"}});
  // A block that errs or answers no logical rejects the row, and the move
  // that asked raises it.
  EXPECT_EQ(setFunction("{|| 5}"), 163);
  EXPECT_EQ(setFunction("null"), 0);
  RunCases({{"? r.count()", "         4\n"}});
  EXPECT_EQ(setFunction("5"), 163);
}

// Statements other than a plain select run as SQL over the directory's
// tables (people: Ann/CA/10, Bob/NY/20, Cy/CA/30).
class SqlQueryScriptTest : public TableScriptTest {};

TEST_F(SqlQueryScriptTest, AStatementSelectsAndEditsTheRowsOfItsTable) {
  RunCases({
      {"q = new Query(\"select name from people where state = 'CA' order by name\"); r = q.rowset", ""},
      {"? r.live + \" \" + r.count() + \" \" + r.fields.length + \" \" + r.fields[\"name\"].value", "true 2 1 Ann\n"},
      {"? r.next() + \" \" + r.fields[\"name\"].value", "true Cy\n"},
      {"? r.next() + \" \" + r.endOfSet", "false true\n"},
      {"q = new Query(\"select name, age from people where age > 15 order by age desc\"); r = q.rowset", ""},
      {"r.fields[\"age\"].value = 44", ""},
      {"? r.save() + \" \" + r.fields[\"age\"].value", "true 44\n"},
      {"r.beginAppend(); r.fields[\"name\"].value = \"Dee\"; r.fields[\"age\"].value = 50", ""},
      {"? r.save()", "true\n"},
      {"use people; go 3", ""},
      {"? age", "        44\n"},
      {"go 4", ""},
      {"? name", "Dee\n"},
      // The engine filters tables' cursors, not answers: refused, never ignored.
      {"r.beginFilter(); r.fields[\"name\"].value = \"Dee\"", ""},
      {"r.applyFilter()", "! Database engine error:  Operation not applicable."},
  });
}

TEST_F(SqlQueryScriptTest, AStatementThatCannotBeLiveIsRefusedOrReadOnly) {
  RunCases({
      {"q = new Query(\"select state, count(*) as n from people group by state\")", Error(123, "")},
      {"q = new Query(); q.requestLive = false", ""},
      {"q.sql = \"select state, count(*) as n from people group by state order by n desc\"; q.active = true", ""},
      {"r = q.rowset", ""},
      {"? r.live + \" \" + r.fields[\"state\"].value + \" \" + r.fields[\"n\"].value", "false CA 2\n"},
      {"r.fields[\"n\"].value = 5", Error(286, "n")},
      {"r.beginEdit()", Error(213)},
      // The server's own words reach the script.
      {"q = new Query(\"select name from people where nosuch = 1\")", "! Database server error:  no such column: nosuch"},
      // A list of tables is a join for SQL, never one table's name.
      {"q = new Query(); q.requestLive = false", ""},
      {"q.sql = \"select * from people,customer\"; q.active = true", ""},
      {"? q.rowset.count() + \" \" + q.rowset.fields.length", "3 5\n"},
  });
}

// A query's sql of "@" and a file name runs the statement its query file keeps.
TEST_F(SqlQueryScriptTest, AnAtSignNamesTheQueryFileWhoseStatementRuns) {
  temp_.write("ca.qry", "Designer\r\nSELECT Statement\r\n,,,,,,,select name from people\twhere state = 'CA',,,,,,,"
                        " order by name desc,,,,,,,\r\n");
  std::string name = WindowsName(temp_ / "ca.qry");
  std::string escaped;
  for (char c : name) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  RunCases({
      {"q = new Query(\"@" + escaped + "\"); r = q.rowset", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value + \" \" + (q.sql == \"@" + escaped + "\")", "2 Cy true\n"},
      {"q = new Query(\"@nosuch.qry\")", Error(7, "nosuch.qry")},
  });
}

// Any other file named after "@" holds the statement itself; without an
// extension it is a ".sql" file.
TEST_F(SqlQueryScriptTest, AnAtSignNamesAStatementFile) {
  temp_.write("byCity.sql", "select name from people where state = 'CA' order by name desc\n");
  std::string name;
  for (char c : WindowsName(temp_ / "byCity")) name += c == '\\' ? std::string("\\\\") : std::string(1, c);
  RunCases({
      {"q = new Query(\"@" + name + "\"); ? q.rowset.count() + \" \" + q.rowset.fields[\"name\"].value",
       "2 Cy\n"},
      {"? q.sql == \"@" + name + "\"", "true\n"},
      {"q = new Query(\"@" + name + ".sql\"); ? q.rowset.count()", "         2\n"},
  });
  EXPECT_EQ(Run("q = new Query(\"@" + name + "x\")").rfind("! Velmora: File not found", 0), 0u)
      << "a missing file is not found";
}

// A table SQL has read is free again once the statement and its answer are
// done: the program itself may then take it exclusively.
TEST_F(SqlQueryScriptTest, ATableIsFreeForExclusiveUseOnceItsStatementIsDone) {
  RunCases({
      {"q = new Query(\"select name from people where state = 'CA'\"); ? q.rowset.count()", "         2\n"},
      {"use people exclusive", Error(108, "people:  It is open in this program (another work area or cursor has it)")},
      {"q.active = false; use people exclusive; index on upper(name) tag uname; use", ""},
      {"q.active = true; ? q.rowset.count() + \" \" + q.rowset.fields[\"name\"].value", "2 Ann\n"},
      // A snapshot's query likewise, once it is closed.
      {"q.active = false; q2 = new Query(); q2.requestLive = false", ""},
      {"q2.sql = \"select count(*) as n from people\"; q2.active = true; ? q2.rowset.fields[\"n\"].value",
       "         3\n"},
      {"q2.active = false; use people exclusive; ? reccount()", "         3\n"},
  });
}

// A table's expression tags are the engine's to keep while SQL reads and
// writes the table: their keys come from the table's own fields, whatever
// table a work area held last. cust's UPPER(NAME) tag holds "ASH", "ELM",
// "OAK" and a memo; wide has a NAME too, at another place and width.
TEST_F(SqlQueryScriptTest, AStatementOverATableWithAnExpressionTagKeepsTheTagRight) {
  std::string memoFile(512, '\0');
  memoFile[0] = 1;
  for (const char *table : {"cust", "wide"}) temp_.write(std::string(table) + ".dbt", memoFile);
  temp_.write("cust.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTES", 'M', 10, 0}}, {}, 0x8B));
  temp_.write("wide.dbf", KoralTableBytes({{"NOTES", 'M', 10, 0}, {"AGE", 'N', 5, 0}, {"NAME", 'C', 30, 0}}, {}, 0x8B));
  RunCases({
      {"use cust exclusive; append blank; replace name with \"oak\", age with 30, notes with \"an oak note\"", ""},
      {"append blank; replace name with \"Ash\", age with 20; append blank; replace name with \"elm\", age with 40",
       ""},
      {"index on upper(name) tag uname; use", ""},
      // No table open: the tag's keys still have their fields.
      {"q = new Query(\"SELECT NAME, AGE FROM cust ORDER BY AGE\"); r = q.rowset", ""},
      {"? r.count() + \" \" + r.fields[\"name\"].value", "3 Ash\n"},
      {"q.active = false", ""},
      // The last table worked on has a NAME of its own, elsewhere in its records.
      {"use wide exclusive; append blank; replace name with \"zzz\"; index on upper(name) tag wname", ""},
      {"q = new Query(\"SELECT NAME, AGE, NOTES FROM cust WHERE AGE > 25 ORDER BY AGE\"); r = q.rowset", ""},
      {"? r.fields[\"notes\"].value", "an oak note\n"},
      {"r.fields[\"name\"].value = \"birch\"; ? r.save()", "true\n"},
      {"r.beginAppend(); r.fields[\"name\"].value = \"yew\"; r.fields[\"age\"].value = 50; ? r.save()", "true\n"},
      {"q.active = false; use cust order uname", ""},
      {"seek \"BIRCH\"; ? found() + \" \" + recno()", "true 1\n"},
      {"seek \"YEW\"; ? found() + \" \" + recno()", "true 4\n"},
      {"seek \"OAK\"; ? found()", "false\n"},
      {"go top; ? name; skip 3; ? name", "Ash\nyew\n"},
      {"go 1; ? notes", "an oak note\n"},
  });
}

}  // namespace

// Tables as scripts use them: USE, SELECT and CLOSE with the work-area
// functions on fixture tables, and a failing open caught by a script's try
// as a DbException carrying the engine's error stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "data/engine/record_filter.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_dialogs.h"
#include "reports/table_script_fixture.h"
#include "script/vm/help_topics.h"

namespace {

TEST_F(TableScriptTest, ATableOpensUnderItsAliasAndClosesAgain) {
  EXPECT_EQ(RunProgram("use customer;\n? alias();\nuse;\n? used();\n"), "CUSTOMER\nfalse\n");
}

// A field hides a variable of its name only while its table is open, also
// when no other table was open before (the interpreter reads variables
// without asking the table layer while no table is open anywhere).
TEST_F(TableScriptTest, AFieldHidesAVariableOfItsNameWhileItsTableIsOpen) {
  EXPECT_EQ(RunProgram("name = \"var\";\n? name;\nuse customer;\n? name;\nuse;\n? name;\n"),
            "var\nAnn\nvar\n");
}

TEST_F(TableScriptTest, AreasAreSelectedByNumberLetterAndAlias) {
  RunCases({
      {"use customer", ""},
      {"use customer in 2", ""},
      {"? alias(2)", "_2\n"},
      {"use orders in 0 alias ord", ""},
      {"? alias(3) + \" \" + alias(\"_2\") + \" \" + alias(\"c\")", "ORD _2 ORD\n"},
      {"select ord", ""},
      {"? select() == 3", "true\n"},
      {"? select(\"customer\") == 1", "true\n"},
      {"select b", ""},
      {"? used() + \" \" + used(\"d\")", "true false\n"},
      {"? dbf(1) == dbf(2)", "true\n"},
      {"select 4", ""},
      {"? alias() == \"\"", "true\n"},
      {"select nowhere", Error(178, "nowhere")},
      // Numbers count the areas from 1; beyond the last area (227) or below
      // the first is out of range, for USE IN as for SELECT.
      {"select 227", ""},
      {"? select()", "       227\n"},
      {"select 228", Error(157, "DbSelect")},
      {"select -1", Error(157, "DbSelect")},
      {"use customer in 228", Error(157, "DbSelect")},
      {"? select()", "       227\n"},
      {"close all", ""},
      {"? used(1) + \" \" + used(2) + \" \" + used(3)", "false false false\n"},
  });
}

// The help-topic expression reads the fields of its own work area, and
// the area selected before is selected again however the evaluation ends.
TEST_F(TableScriptTest, TheHelpTopicExpressionIsEvaluatedInItsOwnWorkArea) {
  temp_.write("topics.dbf", KoralTableBytes({{"STATE", 'C', 8, 0}}, {{"Ordering"}}));
  RunCases({{"use people", ""}, {"select 2", ""}, {"use topics", ""}, {"select 1", ""}});
  SetHelpTopicExpression("state", 1);
  EXPECT_EQ(EvaluateHelpTopic(true), "Ordering") << "area B's field, not the selected table's";
  EXPECT_EQ(Run("? alias()"), "PEOPLE\n");
  SetHelpTopicExpression("state", 0);
  EXPECT_EQ(EvaluateHelpTopic(true), "CA");

  SetHelpTopicExpression("nosuchname", 1);
  EXPECT_EQ(EvaluateHelpTopic(false), "");
  EXPECT_EQ(Run("? alias()"), "PEOPLE\n") << "a failed evaluation gives the selection back too";
  EXPECT_NE(RaisedError([] { EvaluateHelpTopic(true); }), 0);
  EXPECT_EQ(Run("? alias()"), "PEOPLE\n");
  SetHelpTopicExpression("", 0);
}

// fcount() and field() of the selected area or of one named: the names in
// the table's order, "" past the last field or where no table is open.
TEST_F(TableScriptTest, FieldCountAndNamesComeFromTheAreaNamed) {
  ExpectValues({
      {"fcount()", "0"},
      {"\"[\" + field(1) + \"]\"", "[]"},
  });
  Run("use people; use customer in 2");
  ExpectValues({
      {"fcount()", "3"},
      {"field(1) + \" \" + field(3)", "NAME AGE"},
      {"\"[\" + field(4) + field(0) + field(-1) + \"]\"", "[]"},
      {"fcount(2) + \" \" + fcount(\"customer\") + \" \" + fcount(\"b\")", "2 2 2"},
      {"field(2, \"customer\") + \" \" + field(2, 2)", "AMOUNT AMOUNT"},
      {"fcount(5) + \" [\" + field(1, 5) + field(1, \"nowhere\") + \"]\"", "0 []"},
  });
}

TEST_F(TableScriptTest, AFailedOpenIsCaughtAsADbExceptionWithTheEngineStack) {
  const std::string shown = RunProgram(
      "try {\n"
      "  use missing;\n"
      "} catch (DbException e) {\n"
      "  ? e.className;\n"
      "  ? e.code == 30;\n"
      "  ? e.errors.length > 0;\n"
      "  ? e.errors[0].code == 8961;\n"
      "  ? e.errors[\"0\"].code == e.errors[0].code;\n"
      "  ? e.errors[0].className;\n"
      "  ? e.errors[0].context;\n"
      "}\n"
      "? used();\n");
  EXPECT_EQ(shown, "DbException\ntrue\ntrue\ntrue\ntrue\nDbError\n" + WindowsName(temp_.path()) + "\\missing.DBF\nfalse\n");
}

TEST_F(TableScriptTest, WithoutATryAFailedOpenStopsWithItsError) {
  EXPECT_EQ(Run("use missing"), Error(30, "missing"));
  EXPECT_EQ(FormatErrorText(30, "missing"), "Velmora: Table not found:  missing");
  // The engine's reason follows its message: which index file is missing.
  EXPECT_EQ(Run("use customer index byname"), "! Database engine error:  Index does not exist:  Index file " +
                                                  WindowsName(temp_.path()) + "\\byname.NDX does not exist");
  EXPECT_EQ(Run("? used()"), "false\n") << "nothing was opened without its index";
}

// A missing table name or a pattern asks for the table with the file
// dialog of the table type (here cancelled: nothing opens, nothing is
// said); a table to write that nobody names is error 30.
TEST_F(TableScriptTest, APatternAsksForTheTableWithTheFileDialog) {
  RunCases({
      {"use customer; use ?; ? used()", "false\n"},
      {"use cust*", ""},
      {"use customer; copy to ?", Error(30, "?")},
  });
  ASSERT_EQ(fileDialogs.shown.size(), 3u);
  EXPECT_EQ(fileDialogs.shown[0].initialName, "*.dbf");
  EXPECT_EQ(fileDialogs.shown[0].style, kFileDialogOpen);
  EXPECT_EQ(fileDialogs.shown[1].initialName, "cust*.dbf");
  EXPECT_EQ(fileDialogs.shown[2].initialName, "*.dbf");
  EXPECT_EQ(fileDialogs.shown[2].style, kFileDialogSave);
}

TEST_F(TableScriptTest, RecordNumbersFollowSkipsPastEitherEnd) {
  RunCases({
      {"use people", ""},
      {"? recno() + \" \" + reccount()", "1 3\n"},
      {"skip 5", ""},
      {"? recno() + \" \" + eof()", "4 true\n"},
      {"skip", Error(4)},
      {"go 2", ""},
      {"skip -5", ""},
      {"? recno() + \" \" + bof() + \" \" + name", "1 true Ann\n"},
      {"go bottom", ""},
      {"? name", "Cy\n"},
      {"go top", ""},
      {"? \"\" + (age + 1)", "11\n"},
      {"go 9", Error(5, "9")},
      {"? type(\"name\") + type(\"age\") + type(\"nosuchname\")", "CNU\n"},
  });
}

TEST_F(TableScriptTest, ScopesChooseTheRecordsACommandVisits) {
  RunCases({
      {"use people", ""},
      {"count for state = \"CA\" to n", ""},
      {"? \"\" + n", "2\n"},
      {"count to n", ""},
      {"? n + \" \" + eof()", "3 true\n"},
      {"go 2", ""},
      {"count next 2 to n", ""},
      {"? n + \" \" + recno()", "2 3\n"},
      {"go 2", ""},
      {"count while state = \"NY\" to n", ""},
      {"? \"\" + n", "1\n"},
      {"go 2", ""},
      // NEXT 3 starts with the current record.
      {"locate next 3 for name = \"Bob\"", ""},
      {"? found() + \" \" + recno()", "true 2\n"},
      {"go top", ""},
      {"locate for state = \"CA\"", ""},
      {"? found() + \" \" + recno()", "true 1\n"},
      // With talk on (the default) CONTINUE tells where it ended.
      {"continue", "Record = 3\n"},
      {"? found() + \" \" + recno()", "true 3\n"},
      {"continue", "End of LOCATE scope\n"},
      {"? found() + \" \" + eof()", "false true\n"},
      {"go top", ""},
      {"locate next 2 for state = \"CA\"", ""},
      {"continue", "End of LOCATE scope\n"},
      {"? found()", "false\n"},
  });
}

TEST_F(TableScriptTest, ReplaceDeleteAndAppendChangeTheTable) {
  RunCases({
      {"use people", ""},
      {"replace age with age * 2, name with \"X\" + name for state = \"CA\"", ""},
      {"go 3", ""},
      {"? name + age", "XCy60\n"},
      {"go 2", ""},
      {"? name + age", "Bob20\n"},
      {"replace age with 123456", Error(165, "AGE")},
      {"? \"\" + age", "20\n"},
      {"replace nosuch with 1", Error(25, "nosuch")},
      {"delete", ""},
      {"? deleted()", "true\n"},
      {"recall", ""},
      {"? deleted()", "false\n"},
      {"delete all for state = \"CA\"", ""},
      {"go 1", ""},
      {"? deleted()", "true\n"},
      {"append blank", ""},
      {"? recno() + \" \" + reccount()", "4 4\n"},
      {"replace name with \"Dee\", state with \"TX\"", ""},
      {"use", ""},
      {"use people", ""},
      {"go 4", ""},
      {"? name + state", "DeeTX\n"},
      // An insert moves every later record: it needs the table alone.
      {"insert blank", Error(110, (WindowsName(temp_.path()) + "\\people.DBF").c_str())},
  });
}

// A field of another area named alias->field: its record is written at
// once, so another cursor on that table reads the new value.
TEST_F(TableScriptTest, AReplaceOfAnotherAreasFieldWritesThatRecordAtOnce) {
  RunCases({
      {"select 2; use customer; select 3; use customer again alias other; select 1; use people", ""},
      {"replace customer->name with \"Zed\", age with 7", ""},
      {"? age", "         7\n"},
      {"select 3; go 1; ? name", "Zed\n"},
      {"select 1; replace nobody->name with \"X\"", Error(178, "nobody")},
      {"replace customer->nosuch with 1", Error(25, "customer->nosuch")},
  });
}

// A memo written by REPLACE, then extended with ADDITIVE, as another
// program that reads Koral tables sees it.
TEST_F(TableScriptTest, AMemoWrittenByReplaceIsReadBackByAnotherReader) {
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("notes.dbt", header);
  RunCases({
      {"use notes", ""},
      {"replace body with \"Hello from a script\"", ""},
      {"replace body with \", twice\" additive", ""},
      {"? body + \"|\"", "Hello from a script, twice|\n"},
      {"? type(\"body\")", "M\n"},
      {"use", ""},
  });
  if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbf is not installed";
  const std::string command = "/usr/bin/python3 -c \"import dbf; t = dbf.Table('" + temp_.path() +
                              "/notes.dbf'); t.open(); print(t[0].body.strip())\"";
  FILE *reader = popen(command.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, reader) != nullptr;
  pclose(reader);
  ASSERT_TRUE(read);
  EXPECT_STREQ(line, "Hello from a script, twice\n");
}

// A table lock held through one work area keeps another cursor on the same
// table from locking a record until UNLOCK releases it.
TEST_F(TableScriptTest, UnlockReleasesATableLockOtherCursorsWaitedFor) {
  RunCases({
      {"use people", ""},
      {"use people in 2 alias p2 again", ""},
      {"? flock()", "true\n"},
      {"select p2", ""},
      {"? rlock()", "false\n"},
      {"select people", ""},
      {"unlock", ""},
      {"select p2", ""},
      {"? rlock()", "true\n"},
  });
}

// A filter hides the records it rejects from every command that walks the
// table, until SET FILTER TO alone drops it.
TEST_F(TableScriptTest, AFilterLimitsWhatTheCommandsSee) {
  RunCases({
      {"use people", ""},
      {"set filter to age", Error(163)},
      {"set filter to nosuchname > 1", Error(167, "nosuchname")},
      {"set filter to state = \"CA\"", ""},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
      {"set filter to", ""},
      {"count to n", ""},
      {"? \"\" + n", "3\n"},
  });
}

// Conditions on the table's own fields compared with constants are judged
// by the engine through a filter tree; the rest through the callback. Both
// admit the same records.
TEST_F(TableScriptTest, FiltersTheTreeCarriesAreJudgedByTheEngine) {
  struct Case {
    const char *condition;
    const char *count;
    bool byTree;
  };
  const Case cases[] = {
      {"state = \"CA\"", "2", true},
      {"state == \"C\"", "0", true},
      {"state != \"CA\"", "1", true},
      {"age > 15 && state = \"CA\"", "1", true},
      {"age >= 20 || name = \"Ann\"", "3", true},
      {"!(state = \"CA\")", "1", true},
      {"20 < age", "1", true},
      {"age > -5 && (age < 15 || age = 30)", "2", true},
      {"state = x", "2", false},
      {"state = \"\"", "0", false},
      {"name = \"Cy        \"", "0", false},
      {"age * 2 > 30", "2", false},
      {"age > 15 && state = x", "1", false},
  };
  ASSERT_EQ(Run("use people; x = \"CA\""), "");
  for (const Case &c : cases) {
    EXPECT_EQ(Run(std::string("set filter to ") + c.condition), "") << c.condition;
    EXPECT_EQ(Run("count to n; ? \"\" + n"), std::string(c.count) + "\n") << c.condition;
    ASSERT_TRUE(GetCurrentTableDriver()->Filter());
    EXPECT_EQ(GetCurrentTableDriver()->Filter()->JudgedByTree(), c.byTree) << c.condition;
  }
}

}  // namespace

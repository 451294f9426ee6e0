// Tables as scripts use them: USE, SELECT and CLOSE with the work-area
// functions on fixture tables, and a failing open caught by a script's try
// as a DbException carrying the engine's error stack.
#include <gtest/gtest.h>

#include "reports/table_script_fixture.h"

namespace {

TEST_F(TableScriptTest, ATableOpensUnderItsAliasAndClosesAgain) {
  EXPECT_EQ(RunProgram("use customer;\n? alias();\nuse;\n? used();\n"), "CUSTOMER\nfalse\n");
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
      {"close all", ""},
      {"? used(1) + \" \" + used(2) + \" \" + used(3)", "false false false\n"},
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
  EXPECT_EQ(Run("use customer index byname"), Error(16));
  EXPECT_EQ(Run("? used()"), "false\n") << "nothing was opened without its index";
}

}  // namespace

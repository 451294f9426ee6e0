// xBase commands as scripts run them: what a command's handler receives for
// each form of its clauses, the names that stay variables, the error of a
// command or function whose handler is missing, the compile errors of
// malformed commands, and the SET commands of the run-time settings.
#include "foundation/command_settings.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_settings.h"
#include "platform/mfc/supports.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/script_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Shown(const CVar &cell);

std::string ShownArray(const CVar &cell) {
  auto *array = GetInterfaceAs<IArrayInfo>(CVar::GetObject(cell), IID_IArrayInfo);
  if (!array) return "object";
  std::string text = "{";
  for (int32_t k = 1; k <= array->GetCount(); ++k) text += (k > 1 ? "," : "") + Shown(*array->ElementAt(k));
  return text + "}";
}

// An argument as the tests compare it.
std::string Shown(const CVar &cell) {
  switch (cell.tag) {
    case TAG_NULL: return "null";
    case TAG_OBJECT: return ShownArray(cell);
    case TAG_CODEBLOCK: return std::string("{") + CVar::GetCodeBlockSource(cell) + "}";
    case TAG_LOGICAL: return ValueToLogical(cell) ? "true" : "false";
    case TAG_INT:
    case TAG_FLOAT: return std::to_string(ValueToInt32(cell));
    default: {
      CVar copy;
      CVar::Init(copy);
      CVar::Assign(cell, copy);
      std::string text = ValueToStringData(copy);
      CVar::Release(copy);
      return text;
    }
  }
}

// The arguments of the last call of a recording handler, joined by "|".
std::string received;
int calls = 0;
void Record(CVar &, const CMethodArguments &arguments) {
  ++calls;
  received.clear();
  for (int32_t i = 0; i < arguments.Count(); ++i) received += (i ? "|" : "") + Shown(arguments[i]);
}

void AnswerCustomer(CVar &result, const CMethodArguments &) { CVar::SetCString(result, "CUSTOMER"); }

class XbaseCommands : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    settings_ = GetRuntimeSettings();
    for (XbaseCommand command : {XbaseCommand::kUse, XbaseCommand::kSelect, XbaseCommand::kClose,
                                 XbaseCommand::kSetFilter, XbaseCommand::kSetOrder, XbaseCommand::kSetRelation,
                                 XbaseCommand::kIndexOn, XbaseCommand::kSeek, XbaseCommand::kDelete,
                                 XbaseCommand::kDeleteTag, XbaseCommand::kSetFields, XbaseCommand::kAppend,
                                 XbaseCommand::kBeginTransaction, XbaseCommand::kRollback, XbaseCommand::kSetSkip,
                                 XbaseCommand::kSetKey, XbaseCommand::kAppendFromArray,
                                 XbaseCommand::kReplace, XbaseCommand::kReplaceFromArray, XbaseCommand::kReplaceMemo,
                                 XbaseCommand::kReplaceBinary, XbaseCommand::kReplaceOle, XbaseCommand::kAppendMemo, XbaseCommand::kAppendFrom})
      InstallXbaseCommand(command, &Record);
    calls = 0;
  }
  // The object model's start-up installs the SET handlers again.
  void TearDown() override {
    for (int i = 0; i < kXbaseCommandCount; ++i) InstallXbaseCommand(static_cast<XbaseCommand>(i), nullptr);
    for (int i = 0; i < kXbaseFunctionCount; ++i) InstallXbaseFunction(static_cast<XbaseFunction>(i), nullptr);
    GetRuntimeSettings() = settings_;
    PrintDriverRuntimeTest::TearDown();
  }
  // What the handler received from one command.
  std::string Received(const std::string &command) {
    received = "(not called)";
    const std::string shown = Run(command);
    return shown.empty() ? received : shown;
  }

 private:
  RuntimeSettings settings_;
};

// Each handler gets its leading argument, one value per clause in the
// grammar's order (null when absent) and the flags, whatever order the
// clauses were written in.
TEST_F(XbaseCommands, HandlersReceiveTheirClausesInTheGrammarsOrder) {
  struct Case {
    const char *command;
    const char *received;
  } cases[] = {
      {"use customer", "customer|null|null|null|null|null|0"},
      {"use", "null|null|null|null|null|null|0"},
      {"USE customer ALIAS c EXCLUSIVE", "customer|null|c|null|null|null|1"},
      {"use order tag uname", "null|null|null|null|uname|null|0"},
      {"use cust shared noupdate again in 3 order tag uname of cust.mdx index a, b",
       "cust|3|null|{a,b}|uname|cust.mdx|14"},
      {"Use data/cust.dbf alias c", "data/cust.dbf|null|c|null|null|null|0"},
      {"use :db:orders", ":db:orders|null|null|null|null|null|0"},
      {"use again.dbf again", "again.dbf|null|null|null|null|null|8"},
      {"n = \"x\"; use (n + \"y\") in (1 + 1)", "xy|2|null|null|null|null|0"},
      {"use \"quoted name\" excl", "quoted name|null|null|null|null|null|1"},
      {"sele 2", "2|0"},
      {"select customer", "customer|0"},
      {"close all", "1"},
      {"clos data", "2"},
      {"close databases all", "3"},
      {"set order to 2", "2|null|0"},
      {"set order to tag uname", "uname|null|0"},
      {"set order to", "null|null|0"},
      {"id = 5; set relation to id into orders additive", "{id}|orders|1"},
      {"set relation to b->custno into orders constrain", "{b->custno}|orders|2"},
      {"set relation to custno into orders integrity restrict", "{custno}|orders|20"},
      {"set skip to lines, parts", "{lines,parts}|0"},
      {"set skip to", "null|0"},
      // INDEX ON's key reaches the handler as a block keeping its source text.
      {"index on upper(name) tag uname", "{upper(name)}|uname|null|null|null|null|null|null|0"},
      {"index on name to byname for state = \"CA\" unique desc",
       "{name}|null|byname|null|null|null|{state = \"CA\"}|null|12"},
      {"index on name tag nm while age < 30 next 5", "{name}|nm|null|null|5|null|null|{age < 30}|0"},
      {"index on name tag nm rest", "{name}|nm|null|null|null|null|null|null|2"},
      {"seek \"SMI\"", "SMI|0"},
      // DELETE and DELETE TAG share their first word: TAG chooses the second.
      {"delete tag uname, born of members.mdx", "{uname,born}|members.mdx|0"},
      {"delete next 2", "2|null|null|null|0"},
      {"delete", "null|null|null|null|0"},
      {"set fields to name, total = qty * 2, c->amount/R", "null|{name,null,total,{qty * 2},c->amount/R,null}|0"},
      {"set fields off", "false|null|0"},
      {"append blank", "1"},
      {"begin transaction", "null|0"},
      {"BEGIN TRANS :db:", ":db:|0"},
      {"rollback", "null|0"},
      // SET KEY's values: pairs of source text and value, null for one left out.
      {"set key to \"CA\", 1 + 1", "{\"CA\",CA,1 + 1,2}|null|null|0"},
      {"set key to range \"B\",", "null|{\"B\",B,null,null}|null|0"},
      {"set key to range , \"M\" exclude in 2", "null|{null,null,\"M\",M}|2|1"},
      {"set key to range \"B\", exclude", "null|{\"B\",B,null,null}|null|1"},
      {"set key to", "null|null|null|0"},
      {"a = 7; append from array a for x > 1 reindex", "7|null|{x > 1}|1"},
      // REPLACE's second word starts another row unless WITH follows it:
      // then it is the name of the first field to replace.
      {"replace from with 1", "{from,{1},false}|null|null|null|null|0"},
      {"replace memo with \"x\" additive, binary with 2 all", "{memo,{\"x\"},true,binary,{2},false}|null|null|null|null|1"},
      {"replace from array 7 next 2", "7|null|2|null|null|null|0"},
      {"replace memo body from array 7 additive", "body|7|1"},
      {"replace binary pic from pic.bmp", "pic|pic.bmp|null|0"},
      {"replace binary pic from pic.bmp type 2 + 1", "pic|pic.bmp|3|0"},
      {"append memo body from notes.txt overwrite", "body|notes.txt|1"},
      {"append memo body from", "body|null|0"},
      {"replace ole obj from doc.bin", "obj|doc.bin|0"},
      {"replace ole obj from", "obj|null|0"},
      {"append from sales for amount > 0 reindex", "sales|{amount > 0}|null|4"},
  };
  for (const Case &c : cases) EXPECT_EQ(Received(c.command), c.received) << c.command;
}

// FOR, WHILE, SET FILTER conditions and relation keys reach the handler as
// code blocks that keep their source, and "=" in a command's expression
// compares.
TEST_F(XbaseCommands, ConditionsAreCodeBlocksInWhichEqualsCompares) {
  EXPECT_EQ(Received("set filter to state = \"CA\" && amount > 1"), "{state = \"CA\" && amount > 1}|0");
  EXPECT_EQ(Received("set filter to"), "null|0");
  EXPECT_EQ(Received("x = 1; set relation to x = 2 into a"), "{x = 2}|a|0");
  EXPECT_EQ(Value("x"), "1");
}

// Names declared as variables, and names used as variables, keep today's
// grammar even when they are spelled like a command.
TEST_F(XbaseCommands, VariablesNamedLikeCommandsStayVariables) {
  EXPECT_EQ(Run("use = 3; use += 1; use++"), "");
  EXPECT_EQ(Value("use"), "5");
  EXPECT_EQ(Run("var select = 4; select"), "");
  EXPECT_EQ(Value("select + 1"), "5");
  EXPECT_EQ(Run("close = {1, 2}; close[1] = 7"), "");
  EXPECT_EQ(Value("close[1]"), "7");
  EXPECT_EQ(RunProgram("function f(use) { use; return use * 2 }\n"
                       "function g() { var close; close; return 1 }\n"
                       "? f(21) + g()\n"),
            "        43\n");
  EXPECT_EQ(calls, 0);
  // Outside the function that declared it, the word is a command again.
  EXPECT_EQ(RunProgram("function f() { var use; use = 1; return use }\n? f()\nuse orders\n"),
            "         1\n");
  EXPECT_EQ(received, "orders|null|null|null|null|null|0");
}

TEST_F(XbaseCommands, AMissingHandlerFailsWithItsError) {
  InstallXbaseCommand(XbaseCommand::kUse, nullptr);
  EXPECT_EQ(Run("use customer"), Error(16));
  EXPECT_EQ(Run("? used()"), Error(16));
  InstallXbaseFunction(XbaseFunction::kAlias, &AnswerCustomer);
  EXPECT_EQ(Run("? alias()"), "CUSTOMER\n");
  // A function spelled like a command is called as a function.
  EXPECT_EQ(Run("? select(1)"), Error(16));
  EXPECT_EQ(calls, 0);
}

TEST_F(XbaseCommands, MalformedCommandsAreCompileErrors) {
  for (const char *command : {
           "use a exclusive shared",  // the two sharing modes exclude each other
           "use a alias b alias c",   // a clause given twice
           "use a nonsense",          // no such clause
           "close",                   // CLOSE needs what it closes
           "select",                  // SELECT needs its area
           "set",                     // SET needs its setting
           "set nothing on",
           "set talk maybe",
           "set decimals",
           "use a in 3 b",            // a second name where a clause belongs
       }) {
    EXPECT_NE(Run(command), "") << command;
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(XbaseCommands, SetCommandsChangeTheRunTimeSettings) {
  RuntimeSettings &settings = GetRuntimeSettings();
  EXPECT_EQ(Run("set talk off; set exact on; set near on; set dele on; set carry on; set lock off; "
                "set cent off; set safety off"),
            "");
  EXPECT_FALSE(settings.talk);
  EXPECT_TRUE(settings.exact);
  EXPECT_TRUE(settings.nearSearch);
  EXPECT_TRUE(settings.hideDeleted);
  EXPECT_TRUE(settings.carry);
  EXPECT_FALSE(settings.autoLock);
  EXPECT_FALSE(settings.century);
  EXPECT_FALSE(settings.safety);
  EXPECT_EQ(Run("SET TALK ON; set decimals to 2 + 2; set reprocess to -1"), "");
  EXPECT_TRUE(settings.talk);
  EXPECT_EQ(settings.decimals, 4);
  EXPECT_EQ(settings.lockRetry, -1);
  EXPECT_EQ(Run("set fullpath on; set path to data, \"my lib\"; set editor to vi; set autosave on"), "");
  EXPECT_TRUE(settings.fullPath);
  EXPECT_TRUE(settings.flushAfterAppend);
  EXPECT_STREQ(GetFileSearchPath(), "data;my lib");
  EXPECT_STREQ(settings.editorCommand, "vi");
  EXPECT_EQ(Run("set path to; set editor to"), "");
  EXPECT_STREQ(GetFileSearchPath(), "");
  EXPECT_STREQ(settings.editorCommand, "");

  struct DateCase {
    const char *command;
    uint8_t format;
    char separator;
  } dates[] = {
      {"set date to british", 2, '/'},
      {"set date german", 5, '.'},
      {"set date to ITAL", 4, '-'},
      {"set date to (\"ans\" + \"i\")", 1, '.'},
      {"set date mdy", 9, '/'},
  };
  for (const DateCase &c : dates) {
    EXPECT_EQ(Run(c.command), "") << c.command;
    EXPECT_EQ(settings.dateFormat, c.format) << c.command;
    EXPECT_EQ(settings.dateSeparator, c.separator) << c.command;
  }
}

// SET ALTERNATE TO opens the script-output file, ON and OFF switch the
// output to it, and TO alone closes it.
TEST_F(XbaseCommands, SetAlternateWritesTheOutputToItsFile) {
  TempDir dir;
  const std::string file = dir / "log.txt";
  EXPECT_EQ(Run("set alternate to " + file + "; set alternate on; ? \"kept\"; set alternate off; "
                "? \"not kept\"; set alternate to"),
            "kept\nnot kept\n");
  EXPECT_FALSE(GetRuntimeSettings().alternateOn);
  // "?" starts a new line before its values; the closed file ends with its
  // end-of-file mark, which additive output replaces.
  EXPECT_EQ(TempDir::read(file), "\r\nkept\x1A");
  EXPECT_EQ(Run("set alternate to " + file + " additive; set alternate on; ? \"more\"; set alternate to"),
            "more\n");
  EXPECT_EQ(TempDir::read(file), "\r\nkept\r\nmore\x1A");
}

TEST_F(XbaseCommands, SetCommandsRefuseValuesTheyCannotTake) {
  RuntimeSettings &settings = GetRuntimeSettings();
  settings.decimals = 2;
  EXPECT_EQ(Run("set decimals to 19"), Error(189));
  EXPECT_EQ(Run("set decimals to -1"), Error(189));
  EXPECT_EQ(Run("set decimals to \"4\""), Error(163, "numeric"));
  EXPECT_EQ(settings.decimals, 2);
  EXPECT_EQ(Run("set date to martian"), Error(189, "martian"));
  // The settings of work areas are the table floor's: without it they fail.
  EXPECT_EQ(Run("set index to a, b"), Error(16));
}

}  // namespace

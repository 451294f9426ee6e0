// Indexes as scripts use them: INDEX ON with expression keys computed on the
// virtual machine, SEEK with the exact and near settings, the numbering of
// tag() and key() over single-index files and tags, USE with its index
// clauses, and a key range set on the driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/engine/key_range.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "reports/table_script_fixture.h"

namespace {

class IndexScriptTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    // A table of level 5 (a language driver in its header), so that it can
    // hold tags of a production index.
    std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"BORN", 'D', 8, 0}},
                                        {{"Smith", "19800101"}, {"Adams", "19700505"}, {"Smythe", "        "},
                                         {"Jones", "19900101"}});
    bytes[29] = 0x01;
    temp_.write("members.dbf", bytes);
  }
};

// The save dialog a single-index file is asked for with: what it was shown
// and the name it answers (empty: cancelled).
class IndexFileDialog : public IFileNameDialogs {
 public:
  IndexFileDialog() : previous_(SetFileNameDialogs(this)) {}
  ~IndexFileDialog() override { SetFileNameDialogs(previous_); }
  bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *, int style,
                      const int *types, int typeCount) override {
    shown.push_back(std::string(initialName) + "|" + title + "|" + std::to_string(style) + "|" +
                    (typeCount > 0 ? std::to_string(types[0]) : "none"));
    if (answer.empty()) return false;
    name = answer.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }

  std::string answer;
  std::vector<std::string> shown;

 private:
  IFileNameDialogs *previous_;
};

// INDEX ON ... TO with a pattern for the file asks for its name in the save
// dialog of single-index files; the index is made in the file chosen, and a
// cancelled dialog makes none.
TEST_F(IndexScriptTest, AnIndexFileNamedByAPatternIsAskedFor) {
  IndexFileDialog dialog;
  Run("use members");
  RunCases({{"index on name to *", ""}, {"? tag(1)", ""}});
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_NE(dialog.shown[0].find("|Create Index File|1|"), std::string::npos) << dialog.shown[0];
  EXPECT_FALSE(std::filesystem::exists(temp_ / "chosen.ndx"));

  dialog.answer = WindowsName(temp_.path()) + "\\chosen.ndx";
  RunCases({{"index on name to b?", ""}, {"? tag(1)", "CHOSEN\n"}, {"? name", "Adams\n"}});
  EXPECT_EQ(dialog.shown.size(), 2u);
}

TEST_F(IndexScriptTest, SeekFindsKeysOfAnExpressionTag) {
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"seek \"SMI\"", ""},
      {"? found() + \" \" + recno()", "true 1\n"},
      {"seek \"SMY\"", ""},
      {"? found() + \" \" + recno() + \" \" + name", "true 3 Smythe\n"},
      // A value longer than the key never matches; the driver goes to the end.
      {"seek \"SMITHERSONS\"", ""},
      {"? found() + \" \" + eof()", "false true\n"},
      {"seek 12", Error(163, "string")},
      // A key the script cannot compute makes no index and keeps the order.
      {"index on nosuch(name) tag bad", "! Velmora: File not found:  nosuch"},
      {"? (tag(2) == \"\") + \" \" + order()", "true UNAME\n"},
  });
}

// people has no language driver (level 3). A tag goes into the production
// file only in exclusive use, and the table keeps the version byte other
// readers know it by; a single-index file is built in shared use too.
TEST_F(IndexScriptTest, ALevelThreeTableTakesTagsAloneAndSingleIndexFilesShared) {
  Run("use people");
  const std::string table = Value("dbf()");
  RunCases({
      {"index on upper(name) tag uname", Error(110, table.c_str())},
      {"index on upper(name) to byname", ""},
      {"? order() + \" \" + recno()", "BYNAME 1\n"},
      {"seek \"CY\"", ""},
      {"? found() + \" \" + recno()", "true 3\n"},
      {"use people exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"use people order uname", ""},
      {"seek \"BOB\"", ""},
      {"? found() + \" \" + recno() + \" \" + tag(1)", "true 2 UNAME\n"},
      {"use", ""},
  });
  const std::string header = TempDir::read(temp_ / "people.dbf");
  EXPECT_EQ(header[0], 0x03);  // still a level-3 table to every reader
  EXPECT_EQ(header[28], 0x01);  // with a production index
}

// A level-3 table with memo fields is raised to level 5 for a tag when the
// user says yes; a No, or a server agent that has nobody to ask, refuses the
// tag and changes nothing. A single-index file needs no upgrade.
TEST_F(IndexScriptTest, ALevelThreeTableWithMemosTakesATagOnlyOnceRaised) {
  const struct {
    int answer;
    bool agent;
    bool raised;
  } cases[] = {{IDNO, false, false}, {IDYES, true, false}, {IDYES, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer << ", agent " << c.agent);
    temp_.write("notes.dbf",
                KoralTableBytes({{"NAME", 'C', 8, 0}, {"NOTE", 'M', 10, 0}}, {{"one", "         1"}, {"two", ""}}, 0x83));
    // Block 0 holds the next free block; block 1 the first record's memo,
    // ended by two 0x1A bytes as level 3 writes it.
    std::string memo(1024, '\0');
    memo[0] = 2;
    memo.replace(512, 13, "first memo\x1a\x1a");
    temp_.write("notes.dbt", memo);
    SetServerModeValue(c.agent ? 0 : -1);
    presenter.boxAnswer = c.answer;
    presenter.boxText.clear();
    EXPECT_EQ(Run("use notes exclusive"), "");
    EXPECT_EQ(Run("set order to"), "");
    const std::string answer = Run("index on name tag nm");
    // A server agent reports errors its own way; the refusal is what counts.
    if (c.agent)
      EXPECT_NE(answer, "");
    else
      EXPECT_EQ(answer, c.raised ? "" : Error(236, "a tag on a level-3 table with memo fields needs the table at level 5"));
    SetServerModeValue(-1);
    EXPECT_EQ(presenter.boxText.empty(), c.agent) << "only a server agent is not asked";
    EXPECT_EQ(Run("? \"[\" + order() + \"]\""), c.raised ? "[NM]\n" : "[]\n");
    EXPECT_EQ(Run("go top"), "");
    EXPECT_EQ(Run("? name + \"/\" + note"), "one/first memo\n") << "the memo survives";
    EXPECT_EQ(Run("use"), "");
    const std::string header = TempDir::read(temp_ / "notes.dbf");
    EXPECT_EQ(header[28], c.raised ? 1 : 0);
    EXPECT_EQ(static_cast<unsigned char>(header[0]) == 0x83, !c.raised) << "level 3 until raised";
  }
  presenter.boxAnswer = IDNO;
  RunCases({
      {"use notes exclusive", ""},
      {"index on name to nm", ""},
      {"? order()", "NM\n"},
      {"use", ""},
  });
}

TEST_F(IndexScriptTest, ExactAndNearDecideWhatASeekFinds) {
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"set exact on", ""},
      {"seek \"SMI\"", ""},
      {"? found() + \" \" + eof()", "false true\n"},
      {"seek \"SMITH  \"", ""},
      {"? found() + \" \" + recno()", "true 1\n"},
      {"set exact off", ""},
      {"set near on", ""},
      // The next greater key: SMITH after JONES.
      {"seek \"K\"", ""},
      {"? found() + \" \" + recno()", "false 1\n"},
      {"seek \"Z\"", ""},
      {"? found() + \" \" + eof()", "false true\n"},
      {"set near off", ""},
      {"seek \"K\"", ""},
      {"? found() + \" \" + eof()", "false true\n"},
  });
}

TEST_F(IndexScriptTest, ABlankDateIsSoughtAfterEveryRealDate) {
  RunCases({
      {"use members exclusive", ""},
      {"index on born tag born", ""},
      {"go top", ""},
      // Blank dates key as 1e100: the blank one is last in the order.
      {"? name", "Adams\n"},
      {"go bottom", ""},
      {"? name", "Smythe\n"},
      {"blank = born", ""},
      {"go top", ""},
      {"seek blank", ""},
      {"? found() + \" \" + recno()", "true 3\n"},
      {"go 4", ""},
      {"d = born", ""},
      {"go top", ""},
      {"seek d", ""},
      {"? found() + \" \" + name", "true Jones\n"},
      {"seek \"x\"", Error(163, "date")},
  });
}

// Whatever ends a key's evaluation during a build, the table reads its own
// record buffer again afterwards, never the engine's, which the engine frees.
// A tag's name is checked for the table's character set and the driver's
// rules before anything is built.
TEST_F(IndexScriptTest, ATagNameTheTableCannotHoldIsRefused) {
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag toolongatagname", Error(71, "toolongatagname")},
      {"index on name tag _names", Error(71, "_names")},
      {"? tag(1) == \"\"", "true\n"},
  });
}

TEST_F(IndexScriptTest, AnIndexBuildThatFailsLeavesTheTableItsOwnRecord) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 4, 0}}, {{"Ann", "  10"}, {"Bob", "  20"}});
  bytes[29] = 0x01;
  temp_.write("ages.dbf", bytes);
  RunProgram("use ages exclusive;\nindex on name tag byname for age + 1;\n");
  EXPECT_EQ(RunProgram("use;\nuse ages;\n? reccount();\nuse;\n"), "         2\n");
}

// A tag's condition is judged as a logical: a value of another type is a
// type error, never written into the one-byte verdict as a key would be.
TEST_F(IndexScriptTest, ATagConditionThatIsNoLogicalIsATypeError) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 4, 0}}, {{"Ann", "  10"}, {"Bob", "  20"}});
  bytes[29] = 0x01;
  temp_.write("ages.dbf", bytes);
  RunCases({{"use ages exclusive", ""}, {"index on name tag byname for age + 1", Error(163, "logical")}});
}

// A tag's condition compares numbers, texts, dates and logicals ("=" too,
// as everywhere in xBase), and the tag holds exactly the records it
// accepts, also after appends and replaces.
TEST_F(IndexScriptTest, ATagHoldsTheRecordsItsConditionAccepts) {
  std::string bytes = KoralTableBytes(
      {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"JOINED", 'D', 8, 0}, {"DUE", 'D', 8, 0}, {"PAID", 'L', 1, 0}},
      {{"Cy", " 30", "20190301", "20200301", "T"},
       {"Bob", "  0", "20210615", "20210101", "F"},
       {"Ann", " 10", "20200101", "20210101", "T"},
       {"Dee", " 20", "20220101", "20220101", "F"}});
  bytes[29] = 0x01;
  temp_.write("club.dbf", bytes);
  const std::string walk = "s = \"\"; go top; while (!eof()) { s = s + recno() + \" \"; skip }; ? s";
  const struct {
    const char *condition;
    const char *records;  // in name order
  } cases[] = {
      {"age > 1", "3 1 4 \n"},
      {"age = 20", "4 \n"},
      {"age != 20 && age >= 10", "3 1 \n"},
      {"name = \"Bob\"", "2 \n"},
      {"name < \"C\" || name == \"Dee\"", "3 2 4 \n"},
      {"due > joined", "3 1 \n"},
      {"due = joined", "4 \n"},
      {"paid", "3 1 \n"},
      {"!paid", "2 4 \n"},
      {"paid = false", "2 4 \n"},
  };
  RunCases({{"set talk off", ""}, {"use club exclusive", ""}});
  int tag = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(Run("index on name tag cond" + std::to_string(++tag) + " for " + c.condition), "");
    EXPECT_EQ(Run(walk), c.records);
  }
  // A logical key: false before true.
  EXPECT_EQ(Run("index on age > 15 tag older; " + walk), "2 3 1 4 \n");
  // Appends and replaces put records into the tag and take them out.
  RunCases({
      {"index on name tag grown for age > 1 && paid", ""},
      {walk, "3 1 \n"},
      {"append blank; replace name with \"Eve\", age with 5, paid with true", ""},
      {"go 3; replace paid with false", ""},
      {"go 2; replace age with 40, paid with true", ""},
      {"go 1; replace name with \"Al\"", ""},
      {walk, "1 2 5 \n"},
      {"seek \"Ann\"", ""},
      {"? found()", "false\n"},
      {"use; use club exclusive order tag grown", ""},
      {walk, "1 2 5 \n"},
  });
}

// INDEX ON's WHILE, NEXT, RECORD and REST make the index of the records
// they visit from the current one in the order in use; FOR stays the
// index's condition. Records written later come in as into any index.
TEST_F(IndexScriptTest, AScopedIndexHoldsTheRecordsItsScopeVisits) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}},
                                      {{"Cy", " 30"}, {"Bob", "  0"}, {"Ann", " 10"}, {"Dee", " 20"}});
  bytes[29] = 0x01;
  temp_.write("club.dbf", bytes);
  const std::string walk = "s = \"\"; go top; while (!eof()) { s = s + recno() + \" \"; skip }; ? s";
  const struct {
    const char *before;
    const char *scope;
    const char *records;  // in name order
  } cases[] = {
      {"go 2", "next 2", "3 2 \n"},
      {"go 2", "rest", "3 2 4 \n"},
      {"go 2", "next 0", ""},
      {"go 1", "record 4", "4 \n"},
      {"go top", "while age > 5", "1 \n"},
      {"go top", "while age < 100 for age > 5", "3 1 4 \n"},
      {"go 3", "all", "3 2 1 4 \n"},
      // The scope follows the order in use: Ann, Bob, then Cy ends it.
      {"set order to tag byname; go top", "while name < \"C\"", "3 2 \n"},
      // The table's filter limits a scope's walk, never a whole index.
      {"set filter to age > 5; go top", "while age > 5", "3 1 4 \n"},
      {"set filter to age > 5", "", "3 2 1 4 \n"},
  };
  RunCases({{"set talk off", ""}, {"use club exclusive", ""}, {"index on name tag byname; set order to", ""}});
  int tag = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.before) + " / " + c.scope);
    EXPECT_EQ(Run(std::string(c.before) + "; index on name tag scoped" + std::to_string(++tag) + " " + c.scope), "");
    EXPECT_EQ(Run("set filter to; " + walk), c.records);
    RunCases({{"set order to", ""}});
  }
  RunCases({
      {"go 2; index on name tag grown next 2", ""},
      {"append blank; replace name with \"Eve\", age with 5", ""},
      {walk, "3 2 5 \n"},
      {"use; use club exclusive order tag grown", ""},
      {walk, "3 2 5 \n"},
      // The index keeps no scope: REINDEX builds it over the whole table,
      // and only its FOR condition stays.
      {"reindex", ""},
      {walk, "3 2 1 4 5 \n"},
      {"set order to; go 2; index on name tag adults next 2 for age > 5", ""},
      {walk, "3 \n"},
      {"reindex", ""},
      {walk, "3 1 4 \n"},
  });
}

// An index of key fields holds every record of its table: no scope limits it.
TEST_F(IndexScriptTest, AnEngineIndexTakesNoScope) {
  CreateParadoxTable("stock.db", {{"CODE", 1, 4}, {"NAME", 1, 10}});
  RunCases({{"use stock.db exclusive", ""}, {"index on name tag byname rest", Error(236)}});
}

// str() and dtos(), alone and in keys.
TEST_F(IndexScriptTest, StrAndDtosMakeTextsThatSortAsTheirValues) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}},
                                      {{"Ann", " 10"}, {"Bob", "  9"}, {"Cy", "100"}});
  bytes[29] = 0x01;
  temp_.write("ages.dbf", bytes);
  RunCases({
      {"? \"[\" + str(7) + \"]\"", "[         7]\n"},
      {"? \"[\" + str(12.5) + \"|\" + str(-12.5, 4) + \"]\"", "[        13| -13]\n"},
      {"? \"[\" + str(-3.14159, 8, 3) + \"]\"", "[  -3.142]\n"},
      {"? str(123456, 4)", "****\n"},
      {"str(\"x\")", Error(163, "numeric")},
      {"str(5, 0)", Error(189)},
      {"use members exclusive", ""},
      {"? dtos(born)", "19800101\n"},
      {"go 3; ? \"[\" + dtos(born) + \"]\"", "[        ]\n"},
      {"dtos(name)", Error(163, "date")},
      // The blank date's eight blanks come first.
      {"index on dtos(born) + name tag bydate", ""},
      {"go top; ? name", "Smythe\n"},
      {"skip; ? name", "Adams\n"},
      {"seek \"1990\"; ? found() + \" \" + name", "true Jones\n"},
      {"use ages exclusive", ""},
      {"index on str(age, 3) tag byage", ""},
      {"go top; ? name", "Bob\n"},
      {"go bottom; ? name", "Cy\n"},
  });
}

// A query's rowset writes keys into the expression tags of its table,
// whatever table the selected work area holds.
TEST_F(IndexScriptTest, AQuerysRowsetKeepsTheExpressionTagsOfItsTable) {
  temp_.write("codes.dbf", KoralTableBytes({{"CODE", 'C', 4, 0}, {"NAME", 'C', 10, 0}}, {{"X1", "Hoe"}}));
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"use codes", ""},
      {"q = new Query(\"select * from members\"); r = q.rowset", ""},
      {"r.fields[\"name\"].value = \"Zed\"; ? r.save()", "true\n"},
      {"r.beginAppend(); r.fields[\"name\"].value = \"Ava\"; ? r.save()", "true\n"},
      {"q.active = false", ""},
      {"use members order tag uname", ""},
      {"seek \"ZED\"; ? found()", "true\n"},
      {"seek \"AVA\"; ? found() + \" \" + recno()", "true 5\n"},
      {"seek \"SMITH\"; ? found()", "false\n"},
  });
}

TEST_F(IndexScriptTest, SingleIndexFilesAreNumberedBeforeTags) {
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"index on born tag born", ""},
      {"index on name to byname", ""},
      {"? order()", "BYNAME\n"},
      {"? tag(1) + \" \" + tag(2) + \" \" + tag(3) + \"|\" + tag(4) + \"|\"", "BYNAME UNAME BORN||\n"},
      {"? key(1) + \" \" + key(2) + \" \" + key(3)", "NAME upper(name) BORN\n"},
      {"set order to 2", ""},
      {"? order() + \" \" + name", "UNAME Adams\n"},
      {"set order to tag born", ""},
      {"? order()", "BORN\n"},
      {"set order to", ""},
      {"? order() == \"\"", "true\n"},
      {"set order to tag nosuch", Error(53, "nosuch")},
      // Deleting the order's tag leaves the natural order; the rest renumber.
      {"set order to tag uname", ""},
      {"delete tag uname", ""},
      {"? (order() == \"\") + \" \" + tag(2)", "true BORN\n"},
      {"delete tag byname", ""},
      {"? tag(1) + \" \" + (tag(2) == \"\")", "BORN true\n"},
      {"delete tag uname", Error(53, "uname")},
      // DELETE alone still marks records.
      {"go 1", ""},
      {"delete", ""},
      {"? deleted()", "true\n"},
  });
}

// A COPY TAG that fails lets the table's lock go: the next command that
// locks the table takes it again.
TEST_F(IndexScriptTest, ACopyTagThatFailsLetsTheTablesLockGo) {
  RunCases({
      {"set talk off; use members exclusive; index on upper(name) tag byname; use members", ""},
      // Shared use builds the single-index file under the table's lock.
      {"copy tag byname to nosuch/dir/copied", "! Database engine error:  Path not found."},
      {"append from customer", ""},
  });
}

// Copies between single-index files and tags keep the key, the unique mark,
// the order and the record; the copies are found again after a reopen.
TEST_F(IndexScriptTest, IndexFilesAndTagsAreCopiedIntoEachOther) {
  RunCases({
      {"set talk off", ""},
      {"use members exclusive", ""},
      {"index on upper(name) to byname", ""},
      {"index on born to byborn unique", ""},
      {"go 3", ""},
      {"copy indexes byname, byborn", ""},
      {"? order() + \" \" + recno()", "BYBORN 3\n"},
      {"? tag(3) + \" \" + key(3) + \" \" + tag(4) + \" \" + key(4)", "BYNAME upper(name) BYBORN BORN\n"},
      {"copy indexes nosuch", Error(237, "nosuch")},
      {"set order to", ""},
      {"go 2", ""},
      {"copy tag byname of members to copied", ""},
      {"? (order() == \"\") + \" \" + recno()", "true 2\n"},
      {"copy tag nosuch to other", Error(53, "nosuch")},
      {"copy tag byname", Error(63)},
      {"use members exclusive index copied order tag byborn", ""},
      {"? tag(1) + \" \" + key(1) + \" \" + name", "COPIED upper(name) Adams\n"},
      {"set order to 1", ""},
      {"seek \"SMY\"", ""},
      {"? found() + \" \" + recno()", "true 3\n"},
  });
  EngineIndexDescription copied{};
  ASSERT_TRUE(GetAreaTableDriver(0).FindIndex("", "byborn", copied));
  const int unique = copied.unique;
  EXPECT_EQ(unique, 1);
}

// A key of several fields is made of each field listed, in order.
TEST_F(IndexScriptTest, AKeyOfSeveralFieldsListsEachField) {
  RunCases({{"set talk off", ""}, {"use members; copy to keyed.db", ""}, {"use keyed.db exclusive", ""}});
  CMerlaDriver &keyed = GetAreaTableDriver(0);
  ASSERT_TRUE(keyed.AddPrimaryKey({"NAME", "BORN"}));
  std::vector<std::string> names;
  std::vector<CVar> references;
  EXPECT_TRUE(keyed.GetPrimaryKeyFields(names, references));
  EXPECT_EQ(names, (std::vector<std::string>{"NAME", "BORN"}));
  EXPECT_EQ(Run("go top\n? name"), "Adams\n");
}

TEST_F(IndexScriptTest, UseOpensTheIndexesItNames) {
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
      {"index on name to byname", ""},
      {"use", ""},
      {"use members exclusive index byname order tag uname", ""},
      {"? order() + \" \" + tag(1) + \" \" + name", "UNAME BYNAME Adams\n"},
      {"use members exclusive index byname", ""},
      {"? order() + \" \" + name", "BYNAME Adams\n"},
      {"set index to", ""},
      {"? order() == \"\"", "true\n"},
      {"use members exclusive order 1", ""},
      {"? order()", "UNAME\n"},
      // Keys of the reopened tag are computed again by each write.
      {"go 2", ""},
      {"replace name with \"Zed\"", ""},
      {"go top", ""},
      {"? name", "Jones\n"},
      {"seek \"ZE\"", ""},
      {"? found() + \" \" + recno()", "true 2\n"},
  });
}

TEST_F(IndexScriptTest, AKeyRangeOfOneLowValueHoldsOnlyThatKey) {
  RunCases({
      {"use members exclusive", ""},
      {"index on upper(name) tag uname", ""},
  });
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  auto range = std::make_unique<CDbSetKey>(kKeyRangeLowIsHigh, 1, 0);
  CVar value;
  CVar::Init(value);
  CVar::SetCString(value, "SM");
  range->SetValue(false, 0, value);
  CVar::Release(value);
  driver.SetKeyRange(std::move(range));
  RunCases({
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
  });
  driver.ClearKeyRange();
  RunCases({
      {"count to n", ""},
      {"? \"\" + n", "4\n"},
  });
}

TEST_F(IndexScriptTest, AKeyIsTestedWithoutMovingTheDriver) {
  RunCases({
      {"use members exclusive", ""},
      {"index on born tag born", ""},
      {"index on upper(name) tag uname", ""},
      {"go 4", ""},
  });
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  CVar value;
  CVar::Init(value);
  CVar::SetCString(value, "SMY");
  EXPECT_TRUE(driver.KeyExists(value, 0, nullptr));
  CVar::SetCString(value, "SMA");
  EXPECT_FALSE(driver.KeyExists(value, 0, nullptr));
  // By name the search runs in that index: a text is no date key.
  EXPECT_ANY_THROW(driver.KeyExists(value, 0, "born"));
  EXPECT_ANY_THROW(driver.KeyExists(value, 0, "nosuch"));
  CVar::Release(value);
  EXPECT_EQ(driver.GetRecordNumber(), 4u);
  EXPECT_EQ(driver.CurrentOrderName(), "UNAME");
}

// The count an index build shows goes to the status line and the devices
// other than the console; the console keeps no empty line for it.
TEST_F(IndexScriptTest, IndexBuildsLeaveNoEmptyLinesOnTheConsole) {
  EXPECT_EQ(Run("use members exclusive; ? \"a\"; index on name tag n1; index on upper(name) tag n2; ? \"b\""),
            "a\nb\n");
}

}  // namespace

// Whole-table commands as scripts use them: PACK, ZAP and REINDEX on a table
// with a production index (checked afterwards by the table checker), what
// stops them, the structure listing, the key range of SET KEY, the rows of
// a script array appended or replaced into records, GENERATE, and what a
// table window's status bar shows of the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/engine/engine_transfer_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "reports/table_script_fixture.h"

namespace {

class TableMaintenanceTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    // Level 5 (a language driver in the header), so that the table can hold
    // the tags of a production index.
    std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"STATE", 'C', 2, 0}, {"AGE", 'N', 5, 1}},
                                        {{"Smith", "CA", " 30.5"}, {"Adams", "NY", " 41.0"},
                                         {"Smythe", "CA", "  7.2"}, {"Jones", "TX", " 19.0"}});
    bytes[29] = 0x01;
    temp_.write("members.dbf", bytes);
  }
  void TearDown() override {
    SetServerModeValue(-1);
    TableScriptTest::TearDown();
  }

  CMerlaDriver &Driver() { return GetAreaTableDriver(CurrentWorkArea()); }

  // The table checker's verdict on the table and its production index.
  int Check(const std::string &table) {
    return std::system((std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / table) + " > " + (temp_ / "check.txt") + " 2>&1").c_str());
  }

};

TEST_F(TableMaintenanceTest, PackZapAndReindexKeepTheProductionIndexSound) {
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"index on age tag age", ""},
      {"go 2", ""},
      {"delete", ""},
      {"pack", ""},
      {"? \"\" + reccount() + \" \" + recno() + \" \" + name", "3 2 Smythe\n"},
      {"set order to tag name", ""},
      {"seek \"Smy\"", ""},
      {"? found() + \" \" + name", "true Smythe\n"},
      {"seek \"Ada\"", ""},
      {"? found()", "false\n"},
      {"reindex", ""},
      {"set order to tag age", ""},
      {"go top", ""},
      {"? name", "Smythe\n"},
  });
  EXPECT_EQ(Check("members.dbf"), 0) << "after PACK and REINDEX: " << TempDir::read(temp_ / "check.txt");
  GetRuntimeSettings().safety = false;
  RunCases({
      {"zap", ""},
      {"? \"\" + reccount() + \" \" + eof() + \" \" + bof()", "0 true true\n"},
      {"append from array {\"Ann\", \"CA\", 12}", ""},
      {"set order to tag name", ""},
      {"seek \"Ann\"", ""},
      {"? found() + \" \" + reccount()", "true 1\n"},
  });
  EXPECT_EQ(Check("members.dbf"), 0) << "after ZAP: " << TempDir::read(temp_ / "check.txt");
}

// SAFETY asks before ZAP removes records; a server agent has no one to ask
// and refuses unless the script set SAFETY OFF.
TEST_F(TableMaintenanceTest, ZapAsksUnderSafetyAndAServerAgentRefuses) {
  struct {
    bool safety;
    bool agent;
    int answer;
    bool asked;
    const char *count;
  } cases[] = {
      {true, false, IDNO, true, "4\n"},
      {true, false, IDYES, true, "0\n"},
      {false, false, IDNO, false, "0\n"},
      {true, true, IDYES, false, "4\n"},
      {false, true, IDNO, false, "0\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "safety " << c.safety << ", agent " << c.agent << ", answer " << c.answer);
    temp_.write("copy.dbf", KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"},
                                                           {"Cy", "CA", "  30"}, {"Dee", "TX", "  40"}}));
    GetRuntimeSettings().safety = c.safety;
    SetServerModeValue(c.agent ? 0 : -1);
    presenter.boxAnswer = c.answer;
    EXPECT_EQ(Run("use copy exclusive"), "");
    EXPECT_EQ(Run("zap"), "");
    EXPECT_EQ(!presenter.boxText.empty(), c.asked) << presenter.boxText;
    if (c.asked) {
      EXPECT_EQ(presenter.boxText, "Do you want to delete every record of this table? Table: copy.DBF");
    }
    EXPECT_EQ(Run("? \"\" + reccount()"), c.count);
    EXPECT_EQ(Run("use"), "");
  }
  // An empty table is not asked about.
  GetRuntimeSettings().safety = true;
  SetServerModeValue(-1);
  EXPECT_EQ(Run("use orders exclusive"), "");
  EXPECT_EQ(Run("zap"), "");
  EXPECT_EQ(presenter.boxText, "");
}

class RefusingWindows : public ITableWindows {
 public:
  bool Ask(uint16_t, uint32_t message, uint32_t) override {
    asked = message;
    return false;
  }
  void Notify(uint16_t, uint32_t, uint32_t) override {}
  uint32_t asked = 0;
};

TEST_F(TableMaintenanceTest, WhatTheTableStateForbidsIsRefusedBeforeAnythingChanges) {
  const std::string members = WindowsName(temp_.path()) + "\\members.DBF";
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"use members shared", ""},
      {"go 2", ""},
      {"delete", ""},
      {"pack", Error(110, members.c_str())},
      {"reindex", Error(110, members.c_str())},
      {"set safety off", ""},
      {"zap", Error(110, members.c_str())},
      {"use members noupdate", ""},
      {"pack", Error(287, members.c_str())},
      {"zap", Error(287, members.c_str())},
      {"use members exclusive", ""},
  });
  // A window that holds an edit refuses PACK.
  RefusingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  RunCases({
      {"pack", ""},
      {"? \"\" + reccount()", "4\n"},
  });
  SetTableWindows(previous);
  // The work area asks its windows before the table's own pack question.
  EXPECT_EQ(windows.asked, kTableWindowsBeforeChange);
  // A transaction could not take back a whole-table change.
  RunCases({
      {"begin transaction", ""},
      {"pack", Error(234)},
      {"zap", Error(234)},
      {"set index to", Error(234)},
      {"rollback", ""},
      {"go 2", ""},
      {"? \"\" + reccount() + \" \" + deleted()", "4 true\n"},
  });
}

TEST_F(TableMaintenanceTest, TheStructureListingShowsEveryField) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                                       {"ACTIVE", 'L', 1, 0}},
                                      {{"Ann", "   12.50", "19800101", "T"}, {"Bob", "    1.00", "19700101", "F"}});
  bytes[29] = 0x01;
  temp_.write("listed.dbf", bytes);
  RunCases({
      {"use listed exclusive", ""},
      {"index on name tag name", ""},
      {"set date to ansi", ""},
  });
  EXPECT_EQ(Run("display structure"),
            "Structure for table: listed.DBF\n"
            "Table type: KORAL\n"
            "Number of records: 2\n"
            "Date of last update: 2026.12.14\n"
            "------------------------------------------------------------------\n"
            "Field  Field Name                 Type           Width  Dec  Index\n"
            "    1  NAME                       CHARACTER         10           Y\n"
            "    2  AMOUNT                     NUMERIC            8    2      N\n"
            "    3  BORN                       DATE               8           N\n"
            "    4  ACTIVE                     LOGICAL            1           N\n"
            "------------------------------------------------------------------\n"
            "** Total **                                         28\n");
  EXPECT_EQ(Run("list structure"), Run("display structure"));
  EXPECT_EQ(Run("? lupdate()"), "2026.12.14\n");
}

TEST_F(TableMaintenanceTest, ArrayRowsBecomeRecordsOrReplaceTheirFields) {
  RunCases({
      {"use people", ""},
      // One dimension: one row.
      {"append from array {\"Dee\", \"TX\", 40}", ""},
      {"? \"\" + reccount() + \" \" + recno() + \" \" + name + state + age", "4 4 DeeTX40\n"},
      // Two dimensions: rows of columns; fewer elements than fields leave
      // the rest blank.
      {"a = {\"Eve\", \"WA\", \"Fay\", \"OR\"}; a.resize(2, 2)", ""},
      {"append from array a", ""},
      {"? \"\" + reccount() + \" \" + name + state", "6 FayOR\n"},
      {"append from array {\"Gus\", 7} fields name, age", ""},
      {"? name + age", "Gus7\n"},
      // Without a scope the rows fill the current record and the ones after it.
      {"go 1", ""},
      {"b = {\"A1\", \"CA\", \"B2\", \"NY\"}; b.resize(2, 2)", ""},
      {"replace from array b fields name, state", ""},
      {"go 1", ""},
      {"? name + state", "A1CA\n"},
      {"skip", ""},
      {"? name + state", "B2NY\n"},
      {"skip", ""},
      {"? name", "Cy\n"},
      // A scope: one row for every record it visits, while rows remain.
      {"c = {\"Q\", \"R\", \"S\"}; c.resize(3, 1)", ""},
      {"replace from array c fields name for state = \"CA\"", ""},
      {"count for name = \"Q\" || name = \"R\" to n", ""},
      {"? \"\" + n", "2\n"},
      {"count for name = \"S\" to n", ""},
      {"? \"\" + n", "0\n"},
      {"go 1", ""},
      {"replace from array {99} fields age while state = \"CA\"", ""},
      {"count for age = 99 to n", ""},
      {"? \"\" + n", "1\n"},
      {"go 2", ""},
      {"d = {55, 56, 57}; d.resize(3, 1)", ""},
      {"replace from array d fields age next 2", ""},
      {"? \"\" + recno()", "3\n"},
      {"count for age = 55 || age = 56 to n", ""},
      {"? \"\" + n", "2\n"},
      {"replace from array 5", Error(163, "array")},
      {"append from array {1} fields nosuch", Error(25, "nosuch")},
  });
}

TEST_F(TableMaintenanceTest, ReindexSetsTheIndexesAsideForABulkChange) {
  const std::string members = WindowsName(temp_.path()) + "\\members.DBF";
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"index on state to bystate", ""},
      {"set order to tag name", ""},
      {"a = {\"Baker\", \"WA\", 1, \"Clark\", \"OR\", 2}; a.resize(2, 3)", ""},
      {"append from array a reindex", ""},
      {"? order() + \" \" + reccount()", "NAME 6\n"},
      {"seek \"Cla\"", ""},
      {"? found() + \" \" + state", "true OR\n"},
      {"set order to bystate", ""},
      {"seek \"OR\"", ""},
      {"? found() + \" \" + name", "true Clark\n"},
      {"go top", ""},
      {"replace from array {\"AA\"} fields state next 1 reindex", ""},
      {"go top", ""},
      {"? state", "AA\n"},
      {"use members shared", ""},
      {"append from array {\"Dunn\"} reindex", Error(110, members.c_str())},
  });
  EXPECT_EQ(Check("members.dbf"), 0) << TempDir::read(temp_ / "check.txt");
}

TEST_F(TableMaintenanceTest, SetKeyLimitsTheAreaToTheKeysStartingWithTheValue) {
  RunCases({
      {"use members exclusive", ""},
      {"set key to \"Sm\"", Error(35)},
      {"index on name tag name", ""},
      {"set key to \"Sm\"", ""},
      {"? name", "Smith\n"},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
      {"set key to 5", Error(163, "string")},
      {"count to n", ""},
      {"? \"\" + n", "4\n"},
      {"set key to \"Jo\"", ""},
      {"set key to", ""},
      {"count to n", ""},
      {"? \"\" + n", "4\n"},
  });
}

// GENERATE fills every field with a value that fits it: a numeric field of
// width 3 with one decimal holds values below 10.
TEST_F(TableMaintenanceTest, GenerateAppendsRecordsOfFittingRandomValues) {
  temp_.write("random.dbf", KoralTableBytes({{"NAME", 'C', 6, 0}, {"SCORE", 'N', 3, 1}, {"BIG", 'N', 8, 2},
                                             {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
                                            {}));
  RunCases({
      {"use random exclusive", ""},
      {"generate 200", ""},
      {"? \"\" + reccount()", "200\n"},
      {"count for score >= 10 || score < 0 || big >= 100000 || big < 0 to n", ""},
      {"? \"\" + n", "0\n"},
      {"generate 0", ""},
      {"? \"\" + reccount()", "200\n"},
      {"use random noupdate", ""},
      {"generate 1", Error(287, (WindowsName(temp_.path()) + "\\random.DBF").c_str())},
  });
}

// The header's counter byte: 0 counts as 1, and 255 wraps to 0.
TEST_F(TableMaintenanceTest, TheHeaderCounterCountsInItsByte) {
  std::string bytes = KoralTableBytes(peopleFields, {});
  bytes[13] = static_cast<char>(255);
  temp_.write("counted.dbf", bytes);
  ASSERT_EQ(Run("use counted exclusive"), "");
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  EXPECT_EQ(driver.NextHeaderCounter(), 255);
  EXPECT_EQ(driver.NextHeaderCounter(), 1);
  EXPECT_EQ(driver.NextHeaderCounter(), 2);
  ASSERT_EQ(Run("use"), "");
  EXPECT_EQ(TempDir::read(temp_ / "counted.dbf")[13], 3);
}

// The status bar's texts: where the area stands among the records, and how
// the table is used (read-only, exclusive, locked).
TEST_F(TableMaintenanceTest, StatusTextsShowThePositionAndTheModeOfUse) {
  struct {
    const char *script;
    const char *position;
    const char *mode;
  } cases[] = {
      {"use members shared", "Record 1/4", ""},
      {"go 3", "Record 3/4", ""},
      {"go bottom; skip", "<EOF>/4", ""},
      {"go top; skip -1", "<BOF>/4", ""},
      {"go 2; x = rlock()", "Record 2/4", "Record locked"},
      {"unlock; x = flock()", "Record 2/4", "Table locked"},
      {"unlock", "Record 2/4", ""},
      {"use members exclusive", "Record 1/4", "Exclusive"},
      {"use members noupdate", "Record 1/4", "Read-only"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Run(c.script), "") << c.script;
    EXPECT_EQ(Driver().GetPositionStatusText(), c.position) << c.script;
    EXPECT_EQ(Driver().GetModeStatusText(), c.mode) << c.script;
  }
}

// Primary indexes and the other optional features belong to Paradox tables.
TEST_F(TableMaintenanceTest, OptionalFeaturesFollowTheTablesKind) {
  ASSERT_EQ(Run("use people"), "");
  for (uint32_t kind : {1u, 2u, 4u, 8u, 16u, 32u, 64u}) EXPECT_FALSE(Driver().SupportsFeature(kind)) << kind;
  ASSERT_EQ(Run("copy to px.db; use px.db"), "");
  for (uint32_t kind : {1u, 2u, 4u, 8u, 16u, 32u}) EXPECT_TRUE(Driver().SupportsFeature(kind)) << kind;
  EXPECT_FALSE(Driver().SupportsFeature(64));
  EXPECT_FALSE(Driver().SupportsFeature(3));
}

// The pack in place leaves the production index in step with the records
// that stay.
TEST_F(TableMaintenanceTest, APackInPlaceRemovesTheDeletedRecords) {
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"go 2", ""},
      {"delete", ""},
  });
  EXPECT_EQ(Driver().PackInPlace(), 0);
  RunCases({
      // On the first record of the order.
      {"? \"\" + reccount() + \" \" + recno() + \" \" + name", "3 3 Jones\n"},
      {"seek \"Ada\"", ""},
      {"? found()", "false\n"},
  });
  EXPECT_EQ(Driver().GetModeStatusText(), "Exclusive");
  RunCases({{"use", ""}});
  EXPECT_EQ(Check("members.dbf"), 0) << TempDir::read(temp_ / "check.txt");
}

// GENERATE locks a shared table for its run and lets it go afterwards, also
// when the engine writes its buffers after each append.
TEST_F(TableMaintenanceTest, GenerateLetsTheTableLockGo) {
  RunCases({
      {"use members shared", ""},
      {"set autosave on", ""},
      {"generate 3", ""},
      {"? \"\" + reccount()", "7\n"},
  });
  EXPECT_EQ(Driver().GetModeStatusText(), "");
  RunCases({{"use", ""}});
  EXPECT_EQ(Check("members.dbf"), 0) << TempDir::read(temp_ / "check.txt");
}

// APPEND FROM ... REINDEX sets the indexes aside for the append and builds
// them once at its end; it needs the table to itself.
TEST_F(TableMaintenanceTest, AppendFromWithReindexRebuildsTheIndexesOnce) {
  const std::string members = WindowsName(temp_.path()) + "\\members.DBF";
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"index on state to bystate", ""},
      {"set order to tag name", ""},
      {"set autosave on", ""},
      {"append from people reindex", ""},
      {"? order() + \" \" + reccount()", "NAME 7\n"},
      {"seek \"Cy\"", ""},
      {"? found() + \" \" + state", "true CA\n"},
      {"set order to bystate", ""},
      {"seek \"NY\"", ""},
      {"? found() + \" \" + name", "true Adams\n"},
      {"use members shared", ""},
      {"append from people reindex", Error(110, members.c_str())},
      {"? \"\" + reccount()", "7\n"},
  });
  EXPECT_EQ(Check("members.dbf"), 0) << TempDir::read(temp_ / "check.txt");
}

// Records that a table's unique key refuses go into a table of their own,
// whose name the user is told while talk is on.
TEST_F(TableMaintenanceTest, AnAppendNamesTheTableOfTheRecordsAUniqueKeyRefused) {
  ASSERT_EQ(Run("use people"), "");
  CreateParadoxTable("KEYED", {{"NAME", 0x101, 10}, {"STATE", 0x101, 2}});
  RunCases({{"use keyed.db exclusive", ""}, {"set order to 1", ""}});
  EXPECT_EQ(Run("append from people"), "");
  EXPECT_EQ(presenter.boxText, "") << "nothing refused";
  EXPECT_EQ(Run("append from people"), "");
  EXPECT_EQ(presenter.boxText, "KEYVIOL.DB holds the records that a unique key refused.");
  RunCases({
      {"? \"\" + reccount()", "3\n"},
      {"use keyviol.db; ? \"\" + reccount()", "3\n"},
      {"use keyed.db exclusive; set order to 1; set talk off; append from people", ""},
  });
  EXPECT_EQ(presenter.boxText, "") << "talk off";
}

}  // namespace

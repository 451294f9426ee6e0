// A Database's whole-table operations and transactions as scripts use them,
// on a folder of tables named by an alias: packing and re-indexing through
// a table opened alone, copies that replace a table only when asked, nested
// transactions whose rollback the open work areas see, and what a closed
// database answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/access/database_object.h"
#include "foundation/interface_ids.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

class DatabaseOperationsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    // Level 5 (a language driver in the header): it can hold tags.
    std::string items =
        KoralTableBytes(peopleFields, {{"Axe", "CA", "   3"}, {"Saw", "NY", "   5"}, {"Hoe", "CA", "   7"}});
    items[29] = 0x01;
    temp_.write("stock/items.dbf", items);
    TableScriptTest::SetUp();
    RunCases({{"d = new Database(\"stock\")", ""}});
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(DatabaseOperationsTest, PackAndReindexWorkOnTheTableAlone) {
  RunCases({
      {"use :stock:items exclusive", ""},
      {"index on name tag nm", ""},
      {"go 2", ""},
      {"delete", ""},
      {"use", ""},
      {"? d.packTable(\"items.dbf\")", "true\n"},
      {"use :stock:items order tag nm", ""},
      {"? reccount() + \" \" + name", "2 Axe\n"},
      {"skip; ? name", "Hoe\n"},
      {"use", ""},
      {"? d.reindex(\"items.dbf\")", "true\n"},
      {"? d.dropIndex(\"items.dbf\", \"nm\")", "true\n"},
      {"use :stock:items order tag nm", Error(53, "nm")},
      // Whole-table work needs the table alone.
      {"use :stock:items", ""},
      {"d.packTable(\"items.dbf\")", Error(108, (temp_.path() + "/stock/items.dbf").c_str())},
      {"use", ""},
      {"d.packTable(\"nosuch.dbf\")", "! Database engine error:  File not found."},
  });
}

TEST_F(DatabaseOperationsTest, ACopyReplacesATableOnlyWhenAsked) {
  RunCases({
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\")", "true\n"},
      {"d.copyTable(\"items.dbf\", \"copy.dbf\")", "! Database engine error:  Table already exists."},
      {"use :stock:copy; delete all; use; ? d.packTable(\"copy.dbf\")", "true\n"},
      {"? d.copyTable(\"items.dbf\", \"copy.dbf\", true)", "true\n"},
      {"use :stock:copy", ""},
      {"? reccount()", "         3\n"},
  });
}

TEST_F(DatabaseOperationsTest, AClosedDatabaseReportsFailure) {
  RunCases({
      {"c = new Database()", ""},
      {"? c.packTable(\"items.dbf\") + \" \" + c.reindex(\"items.dbf\") + \" \" + c.emptyTable(\"items.dbf\")",
       "false false false\n"},
      {"? c.dropIndex(\"items.dbf\", \"nm\") + \" \" + c.tableExists(\"items.dbf\")", "false false\n"},
      {"? c.commit() + \" \" + c.rollback()", "false false\n"},
  });
}

TEST_F(DatabaseOperationsTest, NestedTransactionsEndInnermostFirst) {
  RunCases({
      {"? d.commit() + \" \" + d.rollback()", "false false\n"},
      {"use :stock:items", ""},
      {"? d.beginTrans()", "true\n"},
      {"replace name with \"Adze\"", ""},
      {"? d.beginTrans()", "true\n"},
      {"replace name with \"Awl\"", ""},
      // The inner level goes back; the buffer shows the table again.
      {"? d.rollback() + \" \" + name", "true Adze\n"},
      {"? d.commit() + \" \" + d.commit()", "true false\n"},
      {"use; use :stock:items; ? name", "Adze\n"},
      {"d.beginTrans(); replace name with \"Pick\"; ? d.rollback() + \" \" + name", "true Adze\n"},
  });
}

TEST_F(DatabaseOperationsTest, AnEleventhLevelIsRefused) {
  RunCases({
      {"for (i = 0; i < 10; i++) d.beginTrans()", ""},
      {"d.beginTrans()", Error(234, "beginTrans")},
      {"n = 0; while (d.commit()) n++; ? n", "        10\n"},
      {"d.isolationLevel = 7; d.beginTrans()", Error(192)},
  });
}

// The list a designer shows: every table of the folder once, with its
// date, and only the default type's tables when asked.
TEST_F(DatabaseOperationsTest, TheTableListNamesTheFoldersTables) {
  temp_.write("stock/notes.txt", "a text table\n");
  RunCases({{"d.copyTable(\"items.dbf\", \"Parts.dbf\")", ""}});
  CVar cell;
  CVar::Init(cell);
  ASSERT_TRUE(EvaluateExpressionText("d", cell));
  IEnumTableList *list = GetInterfaceAs<IEnumTableList>(CVar::GetObject(cell), IID_IEnumTableList);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> names;
  TableListEntry entry;
  for (bool more = list->BeginTableList(4, entry); more; more = list->NextTable(entry)) {
    names.push_back(entry.name);
    EXPECT_NE(entry.date, 0x7FFFFFFF) << entry.name;
    EXPECT_EQ(entry.extended, 3) << "the record count of " << entry.name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"items.dbf", "parts.dbf"}));
  EXPECT_TRUE(list->BeginTableList(1, entry));
  EXPECT_EQ(entry.extended, 0);
  CVar::Release(cell);
}

}  // namespace

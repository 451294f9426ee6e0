// Copying records between tables and text files as scripts do it: COPY TO
// with fields and a scope, COPY STRUCTURE, SORT, TOTAL, JOIN, COPY TO ... SDF
// and DELIMITED against golden files, and APPEND FROM tables and text files
// with their conditions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "data/engine/engine_transfer_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "reports/table_script_fixture.h"

namespace {

class TransferScripts : public TableScriptTest {
 protected:
  std::string Bytes(const std::string &name) {
    std::ifstream in(temp_.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void ExpectGolden(const std::string &file, const std::string &golden) {
    const std::string path =
        std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/reports/testdata/transfer/" + golden;
    if (std::getenv("VELMORA_REGENERATE_GOLDEN")) std::ofstream(path, std::ios::binary) << Bytes(file);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
    EXPECT_EQ(Bytes(file), std::string(std::istreambuf_iterator<char>(in), {})) << golden;
  }
};

// A field list, a FOR scope and the scopes the engine moves in one batch.
TEST_F(TransferScripts, CopyToTakesTheListedFieldsOfTheRecordsInScope) {
  RunCases({
      {"use people; copy to tmp fields name, age for age > 15; use tmp; ? \"\" + reccount()", "2\n"},
      {"? name + age", "Bob20\n"},
      {"? type(\"state\")", "U\n"},
      {"use people; copy to whole; use whole; go bottom; ? reccount() + \" \" + state + name", "3 CACy\n"},
      {"use people; go 2; copy to twoon next 2; ? eof(); use twoon; ? reccount() + name", "false\n2Bob\n"},
      {"use people; go 2; copy to nyrest rest while state = \"NY\"; use nyrest; ? reccount() + name", "1Bob\n"},
      {"use people; copy to byorder fields age, name; use byorder; go 3; ? \"\" + age + name", "30Cy\n"},
      // NEXT 0 copies nothing and leaves the table where it was.
      {"use people; go 2; copy to none next 0; ? \"\" + recno(); use none; ? \"\" + reccount()", "2\n0\n"},
      {"use people; copy to third record 3; use third; ? reccount() + name", "1Cy\n"},
      {"use people; copy to nothing record 0", Error(186, "0")},
      {"use people; copy to bad fields name, nosuch", Error(25, "nosuch")},
  });
}

// Deleted records copied one by one keep their mark.
TEST_F(TransferScripts, ARecordCopiedWithAConditionStaysDeleted) {
  RunCases({
      {"use people; delete for name = \"Bob\"; copy to marked for age > 0; use marked; go 2; ? deleted() + name",
       "trueBob\n"},
      {"go 1; ? deleted()", "false\n"},
  });
}

// A table that a command would write over, Koral or Paradox, is written
// only when the user agrees, while talk and safety are both on; No ends
// the statement and leaves the table as it was.
TEST_F(TransferScripts, ATableWrittenOverNeedsTheUsersYes) {
  struct Case {
    const char *script;
    int answer;
    const char *table;
    const char *count;
    int questions;
  } cases[] = {
      {"use people; copy to customer", IDNO, "customer", "1\n", 1},
      {"use people; copy to customer", IDYES, "customer", "3\n", 1},
      {"set safety off; use people; copy to orders", IDNO, "orders", "3\n", 0},
      {"set safety on; set talk off; use people; copy to customer for age > 15", IDNO, "customer", "2\n", 0},
      {"set talk on; use people; copy to pdx.db for age > 15", IDNO, "pdx.db", "2\n", 0},
      {"use people; copy to pdx.db", IDNO, "pdx.db", "2\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    presenter.boxes = 0;
    presenter.boxAnswer = c.answer;
    EXPECT_EQ(Run(c.script), "");
    EXPECT_EQ(presenter.boxes, c.questions);
    EXPECT_EQ(Run("use " + std::string(c.table) + "; ? \"\" + reccount()"), c.count);
  }
}

TEST_F(TransferScripts, CopyStructureMakesAnEmptyTableOfTheFields) {
  RunCases({
      {"use people; copy structure to shape fields state, name; use shape; ? \"\" + reccount()", "0\n"},
      {"append blank; replace state with \"TX\"; ? type(\"age\") + state", "UTX\n"},
  });
}

// SORT writes a new table in key order; TOTAL then gives one record per
// state with the ages summed and every other field of the group's first.
TEST_F(TransferScripts, SortThenTotalGivesOneRecordPerKey) {
  RunCases({
      {"use people; sort on state/d, name to sorted; use sorted; ? name", "Bob\n"},
      {"go bottom; ? name", "Cy\n"},
      {"use people; sort on state to bystate; use bystate; total on state to sums; use sums; ? \"\" + reccount()", "2\n"},
      {"? state + age + name", "CA40Ann\n"},
      {"skip; ? state + age + name", "NY20Bob\n"},
      {"use people; sort on nosuch to x", Error(25, "nosuch")},
  });
}

TEST_F(TransferScripts, JoinWritesOneRecordPerMatchingPair) {
  temp_.write("states.dbf", KoralTableBytes({{"CODE", 'C', 2, 0}, {"TITLE", 'C', 12, 0}},
                                            {{"CA", "California"}, {"NY", "New York"}}));
  RunCases({
      {"use states in 2; use people; set fields to name, state, states->code, states->title", ""},
      {"join with states to joined for state = code fields name, title", ""},
      {"set fields off; use joined; ? \"\" + reccount()", "3\n"},
      {"go 2; ? name + title", "BobNew York\n"},
      {"use orders in 3; select 1; use people; join with orders to none for true fields name, amount; use none; ? \"\" + reccount()", "0\n"},
  });
}

// The text files match their golden files and read back into a table of
// the same fields; APPEND FROM with a condition takes only what it admits.
TEST_F(TransferScripts, TextFilesMatchGoldenFilesAndAppendBack) {
  RunCases({
      {"use people; copy to out.txt sdf; copy to outq.txt delimited; copy to outp.txt delimited with \"'\"", ""},
      {"copy to outa.txt sdf for age < 15", ""},
  });
  ExpectGolden("out.txt", "people_sdf.txt");
  ExpectGolden("outq.txt", "people_delimited.txt");
  EXPECT_EQ(Bytes("outp.txt"), [&] {
    std::string quoted = Bytes("outq.txt");
    for (char &c : quoted)
      if (c == '"') c = '\'';
    return quoted;
  }());
  EXPECT_EQ(Bytes("outa.txt"), Bytes("out.txt").substr(0, Bytes("out.txt").find('\n') + 1));
  RunCases({
      {"copy structure to back; use back; append from out.txt sdf; ? \"\" + reccount()", "3\n"},
      {"append from outq.txt delimited; ? \"\" + reccount()", "6\n"},
      {"go 5; ? name + state + age", "BobNY20\n"},
      {"append from outq.txt delimited for state = \"CA\"; ? \"\" + reccount()", "8\n"},
      {"go bottom; ? name", "Cy\n"},
      {"append from missing.txt sdf", "! Database engine error:  File not found."},
  });
}

// Dates go out as YYYYMMDD and numbers with "." whatever the run time's
// date format; the engine's own formats are back afterwards.
TEST_F(TransferScripts, TextFilesWriteDatesAndNumbersInOneForm) {
  temp_.write("days.dbf", KoralTableBytes({{"DAY", 'D', 8, 0}, {"COST", 'N', 7, 2}}, {{"20240229", "  -0.25"}}));
  RunCases({
      {"set date to german; use days; copy to days.txt sdf", ""},
      {"copy to daysq.txt delimited", ""},
  });
  EXPECT_EQ(Bytes("days.txt"), "20240229  -0.25\r\n");
  EXPECT_EQ(Bytes("daysq.txt"), "20240229,-0.25\r\n");
}

// WITH PRODUCTION makes the source's tags on the copy.
TEST_F(TransferScripts, CopyWithProductionCopiesTheTags) {
  // A copy keeps its table's level: tags need a table of level 4 or 5.
  std::string made = TempDir::read(temp_ / "people.dbf");
  made[29] = 0x01;
  temp_.write("made.dbf", made);
  RunCases({
      {"use made exclusive; index on name tag byname; copy to tagged with production", ""},
      {"use tagged; ? tag(1)", "BYNAME\n"},
      {"use made; copy to untagged; use untagged; ? tag(1) == \"\"", "true\n"},
  });
}

TEST_F(TransferScripts, AppendFromATableTakesFieldsByName) {
  RunCases({
      {"use customer; copy to money fields amount, name; use people; copy to ages fields name, age", ""},
      {"use orders; append from money; append from ages for name > \"B\"; ? \"\" + reccount()", "3\n"},
      {"go 1; ? name + amount", "Ann12.50\n"},
      {"go 3; ? name", "Cy\n"},
  });
}

// An APPEND FROM whose source cannot be opened fails and lets the table's
// lock go: the next APPEND FROM takes it again.
TEST_F(TransferScripts, AnAppendThatFailsLetsTheTablesLockGo) {
  std::string bytes = KoralTableBytes(customerFields, {{"Ann", "   12.50"}, {"Bob", "    1.00"}});
  bytes[4] = 5;  // a record count the file does not hold
  temp_.write("short.dbf", bytes);
  RunCases({
      {"use orders; append from short", "! Database engine error:  Not a table of this driver:  SHORT.DBF is damaged: the "
                                        "record count runs past the end of the file"},
      {"append from customer", ""},
      {"append from nosuch sdf", "! Database engine error:  File not found."},
      {"append from customer", ""},
      {"? \"\" + reccount()", "2\n"},
  });
}

// A Paradox table in a work area describes its fields by their kinds, so
// each field reads as what it holds.
TEST_F(TransferScripts, APortedParadoxTableReadsItsFieldsInAWorkArea) {
  RunCases({
      {"use people; copy to px.db; use px.db; skip; ? name, state, age", "Bob NY         20.00\n"},
      {"? type(\"name\") + type(\"age\")", "CN\n"},
  });
}

// A packed-decimal field (a Paradox BCD field) is summed like any number.
TEST_F(TransferScripts, TotalSumsPackedDecimalFields) {
  temp_.write("src.dbf", KoralTableBytes({{"CODE", 'C', 4, 0}, {"PRICE", 'N', 8, 2}},
                                         {{"A", "    1.25"}, {"A", "    2.50"}, {"B", "    4.00"}}));
  ASSERT_EQ(Run("use src"), "");
  EngineFieldDescriptor fields[2] = {};
  std::strcpy(fields[0].name, "CODE");
  fields[0].type = 0x101;
  fields[0].units1 = 4;
  std::strcpy(fields[1].name, "PRICE");
  fields[1].type = 0x110;  // BCD
  fields[1].units2 = 2;
  EngineTableDescriptor table{};
  std::strcpy(table.tableName, "PRICES.DB");
  table.fieldCount = 2;
  table.fields = fields;
  ASSERT_EQ(EngineCreateTable(GetAreaTableDriver(CurrentWorkArea()).GetDatabaseHandle(), 0, &table), 0);
  RunCases({
      {"use prices.db exclusive; append from src; ? \"\" + reccount()", "3\n"},
      {"total on code to sums; use sums; ? \"\" + reccount()", "2\n"},
      {"? code + price", "A3.75\n"},
      {"skip; ? code + price", "B4.00\n"},
  });
}

}  // namespace

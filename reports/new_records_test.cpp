// New records of a table driver as the edit cycle makes them: a blank
// record filled from the script variables named as its fields, a record
// inserted before or after the current one, and, with SET CARRY on, a new
// record that starts as a copy of its neighbour, memos included.
#include <gtest/gtest.h>

#include "data/engine/transaction_log.h"

#include <string>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "reports/table_script_fixture.h"

namespace {

class NewRecordsTest : public TableScriptTest {
 protected:
  // Whether the field of the selected area's current record is blank.
  static bool Blank(const char *field) {
    CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
    return driver.IsBlank(*driver.FindFieldReference(field));
  }
};

// people: Ann CA 10, Bob NY 20, Cy CA 30.
TEST_F(NewRecordsTest, ANewRecordTakesTheVariablesNamedAsItsFields) {
  RunCases({{"set talk off; use people exclusive", ""}, {"NAME = \"Dee\"; AGE = 41; STATE = 7", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  // A value the field cannot take refuses the whole record.
  EXPECT_EQ(RaisedError([&] { driver.AppendBlank(true); }), 163);
  RunCases({{"? \"\" + reccount()", "3\n"}, {"STATE = \"TX\"", ""}});
  EXPECT_EQ(driver.AppendBlank(true), 0);
  RunCases({{"? \"\" + reccount() + \" \" + recno() + name + state + age", "4 4DeeTX41\n"}});

  // The field list narrows the fields filled to those it shows; other
  // areas' fields in it are left to their own tables.
  RunCases({{"use customer in 2", ""}, {"set fields to name, customer->amount", ""}, {"AMOUNT = 5", ""}});
  EXPECT_EQ(driver.GoToRecord(2, false), 0);
  EXPECT_EQ(driver.InsertBlank(true, true), 0);
  RunCases({{"set fields off", ""}, {"? \"\" + recno() + name", "2Dee\n"}, {"? customer->amount == 12.5", "true\n"}});
  EXPECT_TRUE(Blank("STATE")) << "a field the list does not show stays blank";
  RunCases({{"go 3", ""}, {"? name", "Bob\n"}});
  EXPECT_EQ(driver.InsertBlank(false, false), 0);
  EXPECT_TRUE(Blank("NAME"));
  RunCases({{"? \"\" + recno() + \" \" + reccount()", "4 6\n"}, {"go 5", ""}, {"? name", "Cy\n"}});
}

// An insert moves every later record: it needs the table alone, never runs
// inside a transaction, and an indexed table takes the record at its end.
TEST_F(NewRecordsTest, AnInsertNeedsTheTableAloneAndAnIndexedTableAppends) {
  RunCases({{"set talk off; use people", ""}});
  EXPECT_EQ(RaisedError([] { GetAreaTableDriver(0).InsertBlank(true, false); }), 110);
  RunCases({{"use people exclusive", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  StartTransaction();
  EXPECT_EQ(RaisedError([&] { driver.InsertBlank(true, false); }), 234);
  RollbackTransaction(true);
  RunCases({{"index on name to byname; set order to 1; seek \"Bob\"", ""}});
  EXPECT_EQ(driver.InsertBlank(true, false), 0);
  RunCases({{"set order to 0; ? \"\" + recno() + \" \" + reccount()", "4 4\n"}, {"go 2", ""}, {"? name", "Bob\n"}});
}

class CarriedRecordsTest : public NewRecordsTest {
 protected:
  void SetUp() override {
    NewRecordsTest::SetUp();
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("notes.dbt", header);
  }
};

TEST_F(CarriedRecordsTest, WithCarryOnANewRecordCopiesItsNeighbourMemosIncluded) {
  RunCases({{"set talk off; use notes", ""}, {"replace body with \"hello\"", ""}, {"set carry on", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  driver.BeginAppendCopy(3);
  EXPECT_EQ(driver.InsertBufferedRecord(), 0);
  // The copy's memo is its own: changing it leaves the first one.
  RunCases({
      {"? \"\" + recno() + title + body", "2firsthello\n"},
      {"replace body with \"changed\"", ""},
      {"go 1", ""},
      {"? body", "hello\n"},
  });
  RunCases({{"set carry off", ""}});
  driver.BeginAppendCopy(3);
  EXPECT_EQ(driver.InsertBufferedRecord(), 0);
  RunCases({{"? \"\" + recno()", "3\n"}});
  EXPECT_TRUE(Blank("TITLE")) << "without carry the new record is blank";
  EXPECT_TRUE(Blank("BODY"));
}

TEST_F(CarriedRecordsTest, AnInsertedCopyTakesTheRecordBeforeOrTheCurrentOne) {
  RunCases({{"set talk off; use people exclusive; set carry on", ""}, {"go 2", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  driver.BeginAppendCopy(5);
  EXPECT_EQ(driver.GetRecordNumber(), 2u) << "the copy of the record before leaves the cursor where it was";
  EXPECT_EQ(driver.InsertRecordCopy(true), 0);
  RunCases({{"? \"\" + recno() + name + state", "2AnnCA\n"}, {"go 3", ""}, {"? name", "Bob\n"}});

  // The field list keeps the fields it does not show blank.
  RunCases({{"set fields to name", ""}});
  driver.BeginAppendCopy(4);
  EXPECT_EQ(driver.InsertRecordCopy(false), 0);
  RunCases({{"set fields off", ""}, {"? \"\" + recno() + name + \" \" + reccount()", "4Bob 5\n"}});
  EXPECT_TRUE(Blank("STATE"));
}

}  // namespace

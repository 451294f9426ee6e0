// COPY STRUCTURE and CREATE ... FROM as scripts write them: a table's
// structure copied, written out one record per field and read back into a
// new table, with the index marks and the sources that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include "data/access/table_structure.h"
#include "data/engine/field_list.h"
#include "data/engine/table_names.h"
#include "data/engine/work_areas.h"
#include "reports/table_script_fixture.h"

namespace {

class StructureCommandTest : public TableScriptTest {};

TEST_F(StructureCommandTest, AStructureExtendedTableRoundTrips) {
  RunCases({
      {"use people; copy structure to pstru extended", ""},
      {"use pstru", ""},
      {"? reccount()", "         3\n"},
      {"go 3", ""},
      {"? field_name + \"|\" + field_type + \"|\" + field_len + \"|\" + field_dec + \"|\" + field_idx",
       "AGE|N|4|0|N\n"},
      {"replace field_idx with \"y\" for field_name = \"STATE\"", ""},
      {"use; create people2 from pstru", ""},
      {"? alias() + \" \" + reccount() + \" \" + order()", "PEOPLE2 0 STATE\n"},
      {"append blank; replace name with \"Zed\", state with \"WA\", age with 42", ""},
      {"? name + state + age", "ZedWA42\n"},
      {"use; use people2; copy structure to p2stru extended; use p2stru", ""},
      {"? reccount()", "         3\n"},
      {"go 2", ""},
      {"? field_name + field_type + field_len + field_idx", "STATEC2Y\n"},
  });
}

TEST_F(StructureCommandTest, OneFieldRecordMakesATableAndOtherTablesAreRefused) {
  RunCases({
      {"use people; copy structure to one extended", ""},
      {"use one exclusive; delete for field_name != \"NAME\"; set deleted on", ""},
      {"use; create single from one", ""},
      {"? alias() + \" \" + dbf()", "SINGLE " + WindowsName(temp_ / "single.DBF") + "\n"},
      {"use; create bad from people", Error(11, "people")},
      {"use people; copy structure to names fields name, age", ""},
      {"use names; copy structure to nstru extended; use nstru", ""},
      {"? reccount()", "         2\n"},
      {"use people; copy structure to x fields nosuch", Error(25, "nosuch")},
      {"set fields to state; set fields on; copy structure to states; set fields off", ""},
      {"use states; copy structure to sstru extended; use sstru", ""},
      {"? reccount() + \" \" + field_name", "1 STATE\n"},
  });
}

// A field record the structure refuses stops CREATE FROM with its reason,
// and no table is made without that field.
TEST_F(StructureCommandTest, ARefusedFieldRecordStopsCreateFrom) {
  RunCases({
      {"use people; copy structure to se extended; use se exclusive", ""},
      {"replace field_name with \"A\", field_type with \"C\", field_len with 10 record 1", ""},
      {"replace field_name with \"a\", field_type with \"N\", field_len with 5 record 2", ""},
      {"replace field_name with \"B\", field_type with \"D\", field_len with 8 record 3", ""},
      {"use; create t from se", Error(28, "a")},
      {"? used()", "false\n"},
  });
  EXPECT_NE(access((temp_ / "t.dbf").c_str(), F_OK), 0);
  EXPECT_NE(access((temp_ / "t.DBF").c_str(), F_OK), 0);
}

// A SET FIELDS list with a calculated entry gives a structure its fields: the
// calculated one takes its value's type under its own name.
TEST_F(StructureCommandTest, ACalculatedFieldListEntryBecomesAFieldOfItsValuesType) {
  RunCases({{"use people; set fields to name, twice = age * 2, tag = state + \"!\"", ""}});
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("calc", request, kKoralFileType, 0, kChooseTableTitle));
  CTableStructure *structure = NewTableStructure(&request);
  CDbSetField &list = CurrentFieldList();
  for (const CDbSetField::Entry *entry = list.FirstFieldListEntry(); entry; entry = list.NextFieldListEntry())
    ASSERT_TRUE(structure->AddFieldFromListEntry(*entry, true));
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();
  RunCases({
      {"set fields off; use calc; copy structure to cstru extended; use cstru", ""},
      {"? reccount()", "         3\n"},
      {"go 2", ""},
      {"? field_name + field_type + field_len + field_dec", "TWICEN100\n"},
      {"go 3", ""},
      {"? field_name + field_type + field_len", "TAGC3\n"},
  });
}

}  // namespace

// The field walk of the field dialogs: areas in relation order or by
// number, fields of a kind, and the selected area kept.
#include <gtest/gtest.h>

#include <string>

#include "data/access/field_enumerator.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/res_string.h"
#include "reports/table_script_fixture.h"

namespace {

// Opens tables in several work areas and writes out which fields an enumerator returns, and in
// what order. Walk turns each field reference into its area number and field name, so that a whole
// walk compares as one string. The cases set up areas, relations or a field list by script first,
// then build the enumerator and give it a kind before walking.
class FieldEnumeratorTest : public TableScriptTest {
 protected:
  // "area:FIELD" for each field the walk returns.
  static std::string Walk(CEnumFieldList &list) {
    std::string text;
    while (const CVar *reference = list.NextField()) {
      const FieldRefParts parts = ReadFieldRef(*reference);
      CMerlaDriver *driver = GetSlotDriver(parts.slot);
      // GetWorkArea counts from 0 and scripts count from 1, hence the added 1. A space follows
      // each field, so the expected texts end in one.
      text += std::to_string(driver->GetWorkArea() + 1) + ":" + driver->FieldDescriptors()[parts.number].name + " ";
    }
    return text;
  }
};

TEST_F(FieldEnumeratorTest, RelationsAreFollowedDepthFirst) {
  RunCases({
      {"use people in 1", ""},
      {"use customer in 2", ""},
      {"use orders in 3", ""},
      {"use people in 4 alias other again", ""},
      {"use customer in 5 alias unrelated again", ""},
      {"select 1; set relation to recno() into customer", ""},
      {"select 2; set relation to recno() into orders", ""},
      {"select 1; set relation to recno() into other additive", ""},
  });
  {
    CEnumFieldList related(false, true);
    related.SetFilterKind(kCharacterFields);
    // Area 1 leads to 2 and 4, and 2 leads to 3. Area 3 therefore comes before 4, and area 5,
    // which no relation reaches, is left out.
    EXPECT_EQ(Walk(related), "1:NAME 1:STATE 2:NAME 3:NAME 4:NAME 4:STATE ");
  }
  EXPECT_EQ(CurrentWorkArea(), 0) << "the selected area comes back";
  CEnumFieldList all(false, false);
  all.SetFollowRelations(false);
  all.SetFilterKind(kNumericFields);
  // Without relations the areas come in number order, and area 5 now takes part.
  EXPECT_EQ(Walk(all), "1:AGE 2:AMOUNT 3:AMOUNT 4:AGE 5:AMOUNT ");
  EXPECT_EQ(all.NextField(), nullptr);
}

TEST_F(FieldEnumeratorTest, KindsChooseTheFieldsAndTheSelectedAreaStays) {
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}, {"DONE", 'L', 1, 0}}, {}, 0x83));
  // The table has a memo field, so a memo file is put beside it before the script opens it.
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("notes.dbt", header);
  // People stays open in area 1, so a walk that strayed from the selected area would show fields
  // marked 1.
  RunCases({{"use people in 1", ""}, {"use notes in 2", ""}, {"select 2", ""}});
  const struct {
    int32_t kind;
    const char *fields;
    UINT text;
  } cases[] = {
      {kCharacterFields, "2:TITLE ", 20131},
      {kCharacterOrMemoFields, "2:TITLE 2:BODY ", 20650},
      {kMemoFields, "2:BODY ", 20135},
      {kLogicalFields, "2:DONE ", 20132},
      {kAnyButBlobFields, "2:TITLE 2:DONE ", 20657},
      {kAnyField, "2:TITLE 2:BODY 2:DONE ", 20656},
      {99, "2:TITLE 2:BODY 2:DONE ", 20656},
  };
  // The last row shows that an unknown kind, 99, is treated and described like kAnyField.
  for (const auto &c : cases) {
    CEnumFieldList list(true, true);
    list.SetFilterKind(c.kind);
    EXPECT_EQ(Walk(list), c.fields) << c.kind;
    std::string text;
    list.DescribeKind(text);
    EXPECT_EQ(text, LoadResourceText(c.text, 255)) << c.kind;
    EXPECT_EQ(CurrentWorkArea(), 1) << "a walk of the selected area never leaves it";
  }
  // SET FIELDS hides what is not listed.
  RunCases({{"set fields to title", ""}});
  CEnumFieldList listed(true, true);
  EXPECT_EQ(Walk(listed), "2:TITLE ");
  // Switched off again so that the field list does not outlast the case.
  RunCases({{"set fields off", ""}});
}

}  // namespace

// Check boxes and radio buttons linked to the fields of a table: the state
// they read, what they write back when a script or a post changes them,
// and the links a check box refuses.
#include <gtest/gtest.h>

#include <string>

#include "data/engine/testing/koral_files.h"
#include "forms/check_box.h"
#include "forms/radio_button.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "reports/table_script_fixture.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"

namespace {

class LinkedButtonsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    temp_.write("flags.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}, {"DONE", 'L', 1, 0}, {"SIZE", 'C', 10, 0}},
                                             {{"Ann", "T", "Yes"}, {"Bob", "F", "No"}}));
    ASSERT_EQ(Run("use flags; f = new Form()"), "");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("close all; f = null");
    TableScriptTest::TearDown();
  }

  COrvikPanelObject *Last() { return form->GetControl(form->GetControlCount() - 1); }
  // The post of a page that offered the control: reset, the entry if any,
  // finished.
  static void Post(COrvikPanelObject &control, bool named) {
    control.ResetForPostedData();
    if (named) control.ApplyPostedValue("on");
    control.FinishPostedData();
  }

  CDefWind *form = nullptr;
};

TEST_F(LinkedButtonsTest, ACheckBoxShowsAndWritesItsLogicalField) {
  ASSERT_EQ(Run("k = new CheckBox(f); k.dataLink = \"done\""), "");
  RunCases({
      {"? k.checked", "true\n"},
      {"skip; ? k.checked", "false\n"},
      {"k.checked = true; ? done", "true\n"},
      {"go top; k.checked = false; ? done, k.checked", "false false\n"},
  });
  EXPECT_FALSE(Last()->HasFlag(kControlValueChanged)) << "written back";
  // A post that leaves the box out writes false; one that names it, true.
  Run("go top; replace done with true");
  Post(*Last(), false);
  EXPECT_EQ(Run("? done"), "false\n");
  Post(*Last(), true);
  EXPECT_EQ(Run("? done"), "true\n");
  Post(*Last(), true);
  EXPECT_FALSE(Last()->HasFlag(kControlValueChanged)) << "a box posted as it was did not change";
}

TEST_F(LinkedButtonsTest, ATableOthersShareTakesTheBoxAfterItsRecordIsLocked) {
  // The logical field last: the engine's record holds more than the file's.
  temp_.write("tasks.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}, {"DONE", 'L', 1, 0}}, {{"Ann", "T"}, {"Bob", "F"}}));
  ASSERT_EQ(Run("use tasks shared; k = new CheckBox(f); k.dataLink = \"done\""), "");
  Post(*Last(), false);
  EXPECT_EQ(Run("? done"), "false\n");
  EXPECT_EQ(Run("skip; k.checked = true; ? done"), "true\n");
}

TEST_F(LinkedButtonsTest, ABoxBoundToARowsetsFieldPostsIntoTheRow) {
  ASSERT_EQ(Run("q = new Query(\"select * from flags\"); d = q.rowset.fields[\"done\"]"), "");
  ASSERT_EQ(Run("k = new CheckBox(f); k.dataLink = d"), "");
  EXPECT_EQ(Run("? k.checked, k.dataLink == d"), "true true\n");
  EXPECT_EQ(RaisedError([&] { Post(*Last(), false); }), 0) << GetErrorText();
  EXPECT_EQ(Run("? d.value, k.checked"), "false false\n");
  Post(*Last(), true);
  EXPECT_EQ(Run("? d.value"), "true\n");
  // The next row shows its own value.
  EXPECT_EQ(Run("q.rowset.next(); ? k.checked"), "false\n");
  Run("k.dataLink = \"\"; d = null; q = null");
}

TEST_F(LinkedButtonsTest, ACheckBoxRefusesALinkToAValueThatIsNotLogical) {
  ASSERT_EQ(Run("k = new CheckBox(f); x = 5"), "");
  for (const char *link : {"name", "x"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(RaisedError([&] {
                ScopedCell text;
                CVar::SetCString(*text, link);
                static_cast<COrvikCheckBox *>(Last())->CheckedDataLink(*text, 1);
              }),
              163);
    EXPECT_FALSE(Last()->IsLinked());
    EXPECT_EQ(Run("? k.dataLink + \"|\""), "|\n");
  }
  EXPECT_EQ(Run("k.dataLink = \"done\"; ? k.dataLink"), "done\n");
}

TEST_F(LinkedButtonsTest, ARadioStandsForItsCaptionInATextField) {
  ASSERT_EQ(Run("yes = new Radio(f, \"yes\"); yes.text = \"Yes\"; yes.dataLink = \"size\""), "");
  ASSERT_EQ(Run("longer = new Radio(f, \"longer\"); longer.text = \"Yes please\"; longer.dataLink = \"size\""), "");
  ASSERT_EQ(Run("no = new Radio(f, \"no\"); no.text = \"No\"; no.dataLink = \"size\"; said = \"\""), "");
  // Served, so that the form opens and the radios' events fire.
  ServingWriter writer;
  ScopedHtmlWriter installed(writer);
  SetServerModeValue(0);
  ASSERT_EQ(Run("f.open(); yes.onChange = {|| said = said + \"yes\"}"), "");
  RunCases({
      {"? yes.value, longer.value, no.value", "true false false\n"},
      {"skip; ? yes.value, longer.value, no.value", "false false true\n"},
      // Choosing one writes its caption and unchecks the one the field
      // named.
      {"go top; no.value = true; ? size + \"|\", yes.value, no.value, said", "No| false true yes\n"},
      {"longer.value = true; ? size + \"|\"", "Yes please|\n"},
      // A field that already begins with the caption is left as it is.
      {"yes.value = true; ? size + \"|\"", "Yes please|\n"},
  });
  Run("f.close(); f.release()");
  SetServerModeValue(-1);
}

}  // namespace

// Before a form closes or leaves its record: its CanClose event, then its
// current control's Valid event; before a table-linked value changes, the
// records of the work areas its controls show are locked.
#include <gtest/gtest.h>

#include <vector>

#include "data/engine/work_areas.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "server/form_window.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"

namespace {

class FormRecordChecksTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form(); c = 0");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
    control = new CLinkedControl(form, kControlEntry, nullptr);
    ISupports *face = MakeControlFace(*control);
    CVar::SetObject(*NameVariable(LookupName("c")), face);
    face->Release();
  }
  void TearDown() override {
    Run("close all");
    Run("c = null; f = null");
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  CDefWind *form = nullptr;
  CLinkedControl *control = nullptr;
};

TEST_F(FormRecordChecksTest, TheActiveControlIsAControlOfTheForm) {
  RunCases({
      {"? f.ActiveControl == null", "true\n"},
      {"f.ActiveControl = c", ""},
      {"? f.ActiveControl == c", "true\n"},
      {"f.ActiveControl = f", Error(188, "")},
  });
  EXPECT_EQ(form->CurrentControl(), control);
}

TEST_F(FormRecordChecksTest, CanCloseAndTheCurrentControlsValidDecide) {
  struct Case {
    const char *setup;
    bool canClose;
    int messages;
    bool changedAfter;  // a control that passed Valid is no longer modified
  } cases[] = {
      {"f.CanClose = {|| true}", true, 0, true},
      {"f.CanClose = {|| false}", false, 0, true},
      {"f.CanClose = null; f.ActiveControl = c; c.Valid = {|| false}", false, 1, true},
      {"c.Valid = {|| true}", true, 0, false},
      {"c.When = {|| false}; c.Valid = {|| false}", true, 0, true},
  };
  // An open form fires its events.
  form->SetReady(true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_EQ(Run(c.setup), "");
    ErrorHostScope<> boxes;
    control->SetFlag(kControlValueChanged, true);
    EXPECT_EQ(form->CanCloseForm(), c.canClose);
    EXPECT_FALSE(form->IsInsideValidation());
    EXPECT_EQ(boxes.presenter.boxes, c.messages);
    EXPECT_EQ(control->HasFlag(kControlValueChanged), c.changedAfter);
  }
}

TEST_F(FormRecordChecksTest, ATableLinkedValueMayChangeOnceTheRecordsAreLocked) {
  Run("use customer shared");
  const uint16_t area = CurrentWorkArea();
  ScopedCell link;
  CVar::SetCString(*link, "name");
  control->DataLink(*link, 1);
  std::vector<uint16_t> areas;
  form->CollectControlAreas(areas);
  form->CollectControlAreas(areas);
  EXPECT_EQ(areas, std::vector<uint16_t>{area});
  EXPECT_TRUE(control->BeginEditLinked());
  EXPECT_TRUE(control->StoreText("Lee"));
  EXPECT_EQ(Run("? name + \"|\""), "Lee|\n");
  // A control without a link needs no lock.
  auto *plain = new CLinkedControl(form, kControlEntry, nullptr);
  EXPECT_TRUE(plain->BeginEditLinked());
}

}  // namespace

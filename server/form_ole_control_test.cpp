// The OLE control on a form: the palette offers none, and a control made
// anyway has its kind, default size and class id but refuses its window
// with error 16, leaving the form as it was and no automation members.
#include <gtest/gtest.h>

#include "forms/ole_control.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class FormOleControl : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false");
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  static constexpr CLSID kSomeControl = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
};

TEST_F(FormOleControl, ThePaletteOffersNoOleControls) { EXPECT_TRUE(EnumerateOcxControls().empty()); }

TEST_F(FormOleControl, APaletteEntrysControlIsRefusedAndLeavesNothingOnTheForm) {
  ASSERT_EQ(Run("f.open()"), "");
  const int32_t before = form->GetControlCount();
  EXPECT_EQ(RaisedError([&] { NewOcxControl(*form, kSomeControl, RECT{10, 10, 0, 0}); }), 16);
  EXPECT_EQ(form->GetControlCount(), before);
}

TEST_F(FormOleControl, AControlMadeNativelyRefusesItsWindowAndHasNoAutomation) {
  auto *control = new COrvikOcx(form, -1);
  control->SetClassId(kSomeControl);
  EXPECT_EQ(control->Kind(), kControlActiveX);
  RECT rect{};
  control->GetStoredRect(rect);
  EXPECT_EQ(rect.right - rect.left, 10 * form->GetCharWidth());
  EXPECT_EQ(rect.bottom - rect.top, 8 * form->GetRowHeight());
  EXPECT_EQ(control->ClassId().Data1, 0x12345678u);
  EXPECT_EQ(RaisedError([&] { control->CreateControlWindow(); }), 16);
  EXPECT_EQ(control->Window(), nullptr);
  EXPECT_EQ(control->ScriptFace(), nullptr);
  EXPECT_EQ(control->GetInterface(IID_IBDispatch), nullptr) << "no automation members";
  control->DestroyControl();
}

}  // namespace

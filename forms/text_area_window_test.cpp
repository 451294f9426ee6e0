// Text areas in their windows, typed into through the real input path:
// Enter breaks the line instead of moving on, Tab moves on and the edited
// text becomes the value of the control, or of the variable it is linked
// to, once the focus is in another control of the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/control_window_test_form.h"
#include "forms/entry_field.h"
#include "forms/panel_aggregate.h"
#include "forms/text_area.h"
#include "forms/control_clip_edit.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "foundation/insert_mode.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_long.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

class TextAreaWindowTest : public ValueRuntimeTest {
 protected:
  void TearDown() override {
    session.Pump();
    form.DropControls();
    SetInsertMode(false);
    ValueRuntimeTest::TearDown();
  }
  COrvikModiComm *Area(RECT rect) {
    auto *area = new COrvikModiComm(&form, -1);
    area->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    area->CreateControlWindow();
    return area;
  }
  static std::string ValueOf(COrvikPanelObject &control) {
    ScopedCell value;
    control.Value(*value, 0);
    return CVar::GetText(*value);
  }

  ScopedResourceLibrary resources;
  ErrorHostScope<> errors;
  WindowTestSession session;
  CWindowTestForm form;
};

TEST_F(TextAreaWindowTest, EnterBreaksTheLineAndTabMovesOnWithTheText) {
  SetInsertMode(true);
  COrvikModiComm *area = Area(RECT{10, 10, 190, 80});
  COrvikModiComm *other = Area(RECT{10, 85, 190, 115});
  ASSERT_NE(area->Window(), nullptr);
  SetActiveWindow(form.owner);
  SetFocus(area->Window());
  session.Pump();
  session.Type("ab");
  session.Key(VK_RETURN);
  session.Type("c");
  EXPECT_EQ(form.Focused(), 0) << "Enter stays in the text area";
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 1);
  EXPECT_EQ(ValueOf(*area), "ab\r\nc");
  EXPECT_EQ(ValueOf(*other), "");
  // With CUATab off the Tab character goes into the text.
  other->Aggregate().CUATab(0, 1);
  session.Type("x");
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 1);
  EXPECT_NE(ValueOf(*other).find('\t'), std::string::npos) << ValueOf(*other);
}

// Ctrl+C, Ctrl+V and Ctrl+X reach the editor; the Edit menu's questions
// are answered by the control, and its Undo, sent to the window as the
// menu sends it, takes the paste back.
TEST_F(TextAreaWindowTest, TheClipboardKeysAndTheEditMenuWork) {
  SetInsertMode(true);
  COrvikModiComm *area = Area(RECT{10, 10, 190, 80});
  SetActiveWindow(form.owner);
  SetFocus(area->Window());
  session.Pump();
  auto *edit = static_cast<IControlClipEdit *>(area->GetInterface(IID_IControlClipEdit));
  ASSERT_NE(edit, nullptr);
  session.Type("word");
  EXPECT_EQ(edit->CanCopy(), 0);
  session.Key(VK_HOME, {VK_SHIFT});
  EXPECT_EQ(edit->CanCopy(), 1);
  EXPECT_EQ(edit->CanCut(), 1);
  session.Key('C', {VK_CONTROL});
  EXPECT_EQ(edit->CanPaste(), 1);
  session.Key(VK_END);
  session.Key('V', {VK_CONTROL});
  EXPECT_EQ(ValueOf(*area), "wordword");
  EXPECT_EQ(edit->CanUndo(), 1);
  SendMessageA(area->Window(), WM_COMMAND, kEditCommandUndo, 0);
  EXPECT_EQ(ValueOf(*area), "word");
  session.Key(VK_HOME, {VK_SHIFT});
  session.Key('X', {VK_CONTROL});
  EXPECT_EQ(ValueOf(*area), "");
  session.Key('V', {VK_CONTROL});
  EXPECT_EQ(ValueOf(*area), "word");
}

TEST_F(TextAreaWindowTest, TheWindowIsOfItsOwnClassAndShowsTheScrollBarMode) {
  COrvikModiComm *area = Area(RECT{10, 10, 190, 110});
  char className[32] = {};
  GetClassNameA(area->Window(), className, sizeof className);
  EXPECT_STREQ(className, "JSEditor");
  struct Case {
    int32_t mode;
    bool vertical, horizontal;  // shown
    int verticalMax;            // -1: the editor keeps the range by the text
  };
  // Modes 1 and 2 leave the ranges to the editor once set.
  for (const Case &c : std::vector<Case>{{0, false, false, 0}, {3, true, true, 100}, {1, true, false, -1},
                                         {0, false, false, 0}}) {
    SCOPED_TRACE(c.mode);
    CVar mode{};
    CVar::SetInt(mode, c.mode);
    EXPECT_EQ(area->ScrollBar(mode, 1), c.mode);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(area->Window(), GWL_STYLE));
    EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical);
    EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal) << "word wrap leaves no horizontal range";
    int low = -1, high = -1;
    GetScrollRange(area->Window(), SB_VERT, &low, &high);
    if (c.verticalMax >= 0) EXPECT_EQ(high, c.verticalMax);
  }
  // A window made for a control in mode 3 shows both bars from the start.
  CVar disabled{};
  CVar::SetInt(disabled, 3);
  auto *late = new COrvikModiComm(&form, -1);
  late->SetRect(10, 120, 190, 170);
  late->ScrollBar(disabled, 1);
  late->CreateControlWindow();
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(late->Window(), GWL_STYLE));
  EXPECT_EQ(style & (WS_VSCROLL | WS_HSCROLL), static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL));
}

}  // namespace

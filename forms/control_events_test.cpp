// Script events through control windows: mouse moves reported once per
// point in form units, a click handed back by the form firing onClick, and
// a current control whose Valid refuses keeping the focus from a click.
#include <gtest/gtest.h>

#include <string>

#include "forms/control_window_host.h"
#include "forms/control_window_test_form.h"
#include "forms/push_button.h"
#include "foundation/frame_window_handles.h"
#include "foundation/name_table.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/objects/task_frame.h"

namespace {

class ControlEventsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetFrameWindow(frame);
    ResetControlMousePosition();
  }
  void TearDown() override {
    session.Pump();
    form.DropControls();
    SetFrameWindow(nullptr);
    DestroyWindow(frame);
    ScriptRuntimeTest::TearDown();
  }
  static ISupports *ObjectIn(const char *variable) { return GetNameEntry(LookupName(variable)).variable->w0.object; }
  // A control whose script object is the gadget of the variable.
  COrvikPanelObject &WithFace(COrvikPanelObject &control, const char *variable) {
    Run(std::string(variable) + " = new Gadget()");
    control.SetScriptFace(ObjectIn(variable));
    return control;
  }
  void Move(COrvikPanelObject &control, int x, int y) {
    SendMessageA(control.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    session.Pump();
  }

  WindowTestSession session;
  TestWindowClass frameClass{"ControlEventsFrame", TaskFrameProcedure};
  HWND frame = nullptr;
  CWindowTestForm form;
};

TEST_F(ControlEventsTest, MouseMovesAreReportedOncePerPointInFormUnits) {
  COrvikPanelObject &control = WithFace(*form.Add(kControlButton, RECT{10, 10, 90, 40}), "g");
  Run("moves = \"\"; g.OnMouseMove = {|f, x, y| moves = moves + str(x, 2) + str(y, 2) + \";\"}");
  Move(control, 5, 6);
  Move(control, 5, 6);
  Move(control, 7, 6);
  Move(control, 5, 6);
  EXPECT_EQ(Run("? moves"), " 5 6; 7 6; 5 6;\n");
}

TEST_F(ControlEventsTest, AClickHandedBackByTheFormFiresOnClick) {
  auto *button = new COrvikButton(&form, -1);
  button->SetRect(10, 10, 90, 40);
  button->CreateControlWindow();
  WithFace(*button, "g");
  Run("clicks = 0; g.onClick = {|| clicks = clicks + 1}");
  session.Click(button->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(clicks, 1)"), "1\n");
  // A speed-bar button fires on release, not on the notification.
  button->SpeedBar(1, 1);
  session.Click(button->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(clicks, 1)"), "2\n");
}

TEST_F(ControlEventsTest, ARefusingValidKeepsTheFocusFromAClick) {
  COrvikPanelObject &first = WithFace(*form.Add(kControlButton, RECT{10, 10, 90, 40}), "g");
  COrvikPanelObject &second = *form.Add(kControlButton, RECT{100, 10, 180, 40});
  Run("ok = false; g.Valid = {|| ok}");
  SetActiveWindow(form.owner);
  SetFocus(first.Window());
  session.Pump();
  session.Click(second.Window(), POINT{5, 5});
  EXPECT_EQ(GetFocus(), first.Window()) << "the current control was not let go";
  Run("ok = true");
  session.Click(second.Window(), POINT{5, 5});
  EXPECT_EQ(GetFocus(), second.Window());
}

}  // namespace

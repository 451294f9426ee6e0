// Activation, focus and capture: the message order of a focus change across
// top-level windows (which the program's leave-field checks depend on), where
// the focus goes when its window is hidden, disabled or destroyed, and the
// capture's change notices.
#include "platform/win32/user/focus.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

using Step = std::tuple<HWND, UINT, WPARAM>;

// With no parent given, the window is a top-level one. Each window is 100 by 100 at the origin of
// its parent or the screen.
HWND FocusCreate(LPCSTR cls, DWORD style, HWND parent = nullptr) {
  return CreateWindowExA(0, cls, "", style, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
}

// The activation, focus and capture messages received, with their wParam.
std::vector<Step> FocusSteps(const MessageRecorder &recorder) {
  // Other messages the windows receive are left out, so a test can compare the whole list without
  // depending on painting or sizing traffic.
  std::vector<Step> steps;
  for (const MessageRecorder::Entry &e : recorder.entries()) {
    switch (e.message) {
      case WM_NCACTIVATE:
      case WM_ACTIVATE:
      case WM_ACTIVATEAPP:
      case WM_KILLFOCUS:
      case WM_SETFOCUS:
      case WM_CAPTURECHANGED:
      case WM_CANCELMODE:
        // WM_CAPTURECHANGED names the new window in lParam, so that value takes the third place of
        // the step. The other messages carry what the tests check in wParam.
        steps.emplace_back(e.hwnd, e.message, e.message == WM_CAPTURECHANGED ? e.lParam : e.wParam);
    }
  }
  return steps;
}

WPARAM W(HWND hwnd) { return reinterpret_cast<WPARAM>(hwnd); }

// Each test starts with two visible top-level windows, each with one child, with a_ active, a1_
// holding the focus and nothing recorded.
class FocusTest : public testing::Test {
 protected:
  void SetUp() override {
    a_ = FocusCreate(cls_.name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    a1_ = FocusCreate(cls_.name(), WS_CHILD | WS_VISIBLE, a_);
    b_ = FocusCreate(cls_.name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    b1_ = FocusCreate(cls_.name(), WS_CHILD | WS_VISIBLE, b_);
    // This settles the starting state whatever creating the windows did to the activation:
    // SetFocus activates a_ first if it is not active. The recorder is cleared afterwards, so
    // set-up messages do not show in the tests.
    SetFocus(a1_);
    recorder_.Clear();
  }
  void TearDown() override {
    // Destroying a top-level window takes its child with it. Some tests have destroyed one of the
    // two already, so the results are not checked.
    DestroyWindow(a_);
    DestroyWindow(b_);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
  }

  // Members are built in this order and destroyed in reverse, so the session outlives the recorder
  // and the window class.
  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass cls_{"VelmoraFocus", MessageRecorder::Procedure};
  HWND a_, a1_, b_, b1_;
};

TEST_F(FocusTest, FocusToAnotherTopLevelActivatesItThenKillsBeforeSetting) {
  ASSERT_EQ(GetActiveWindow(), a_);
  ASSERT_EQ(GetFocus(), a1_);
  EXPECT_EQ(SetFocus(b1_), a1_);
  // WM_ACTIVATEAPP is absent because activation passes between two windows of the program.
  // SetFocus activates b_ without giving it the focus, so WM_KILLFOCUS names b1_ and b_ never
  // holds the focus in between.
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{a_, WM_NCACTIVATE, FALSE},
                                                      {a_, WM_ACTIVATE, WA_INACTIVE},
                                                      {b_, WM_NCACTIVATE, TRUE},
                                                      {b_, WM_ACTIVATE, WA_ACTIVE},
                                                      {a1_, WM_KILLFOCUS, W(b1_)},
                                                      {b1_, WM_SETFOCUS, W(a1_)}}));
  EXPECT_EQ(GetActiveWindow(), b_);

  recorder_.Clear();
  EXPECT_EQ(SetFocus(b_), b1_) << "within the active window: no activation";
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{b1_, WM_KILLFOCUS, W(b_)}, {b_, WM_SETFOCUS, W(b1_)}}));
}

TEST_F(FocusTest, ActivatingATopLevelGivesItTheFocusUnlessItsHandlerPlacedIt) {
  // The focus is on a1_, which is not inside b_, so activation moves it to b_ itself.
  SetActiveWindow(b_);
  EXPECT_EQ(GetFocus(), b_);
  // A dialog-like window puts the focus back on its control when activated.
  recorder_.SetHandler([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // The active window is already a_ when WM_ACTIVATE arrives, so this SetFocus only moves the
    // focus and does not activate again. The WA_INACTIVE test keeps the handler quiet when a_
    // loses activation.
    if (hwnd == a_ && msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) SetFocus(a1_);
    return std::nullopt;
  });
  SetActiveWindow(a_);
  EXPECT_EQ(GetFocus(), a1_);
}

TEST_F(FocusTest, WhereTheFocusGoesWhenItsWindowCannotKeepIt) {
  // Hidden: to the parent.
  EXPECT_TRUE(ShowWindow(a1_, SW_HIDE));
  EXPECT_EQ(GetFocus(), a_);
  // Only the focus moves: a1_ is not the active window, so hiding it sends no activation messages.
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{a1_, WM_KILLFOCUS, W(a_)}, {a_, WM_SETFOCUS, W(a1_)}}));
  EXPECT_EQ(SetFocus(a1_), nullptr) << "a hidden window cannot take the focus";
  EXPECT_EQ(GetFocus(), a_);

  // Disabled: to nothing, after WM_CANCELMODE.
  recorder_.Clear();
  // The window stays active while disabled and only loses the focus, which is why the later
  // SetFocus(a1_) needs no other window to give way.
  EnableWindow(a_, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{a_, WM_CANCELMODE, 0}, {a_, WM_KILLFOCUS, 0}}));
  EXPECT_EQ(SetFocus(a_), nullptr) << "a disabled window cannot take the focus";
  EnableWindow(a_, TRUE);

  // Destroyed: to the parent, and a destroyed active window passes
  // activation on to the next visible top-level window.
  ShowWindow(a1_, SW_SHOW);
  SetFocus(a1_);
  DestroyWindow(a1_);
  EXPECT_EQ(GetFocus(), a_);
  recorder_.Clear();
  DestroyWindow(a_);
  EXPECT_EQ(GetActiveWindow(), b_);
  EXPECT_EQ(GetFocus(), b_);
  // The focus leaves a_ only after b_ has been activated, since Activate moves it as its last
  // step. The window being destroyed still receives its messages, and WM_KILLFOCUS names b_ rather
  // than 0.
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{a_, WM_NCACTIVATE, FALSE},
                                                      {a_, WM_ACTIVATE, WA_INACTIVE},
                                                      {b_, WM_NCACTIVATE, TRUE},
                                                      {b_, WM_ACTIVATE, WA_ACTIVE},
                                                      {a_, WM_KILLFOCUS, W(b_)},
                                                      {b_, WM_SETFOCUS, W(a_)}}));
}

TEST_F(FocusTest, ActivateAppMarksTheFirstActivationAndTheLast) {
  // With b_ gone, a_ is the only window that could be active, so hiding it leaves the program
  // without one.
  DestroyWindow(b_);
  recorder_.Clear();
  ShowWindow(a_, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), nullptr) << "nothing visible is left to activate";
  EXPECT_EQ(GetFocus(), nullptr);
  ShowWindow(a_, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), a_);
  // WM_ACTIVATEAPP comes after the old window's messages on the way out and before the new
  // window's on the way in. Showing a_ gives the focus to a_ itself, not back to a1_, and
  // WM_SETFOCUS carries 0 because nothing held the focus before.
  EXPECT_EQ(FocusSteps(recorder_), (std::vector<Step>{{a_, WM_NCACTIVATE, FALSE},
                                                      {a_, WM_ACTIVATE, WA_INACTIVE},
                                                      {a_, WM_ACTIVATEAPP, FALSE},
                                                      {a1_, WM_KILLFOCUS, 0},
                                                      {a_, WM_ACTIVATEAPP, TRUE},
                                                      {a_, WM_NCACTIVATE, TRUE},
                                                      {a_, WM_ACTIVATE, WA_ACTIVE},
                                                      {a_, WM_SETFOCUS, 0}}));
}

TEST_F(FocusTest, CaptureChangesAreAnnouncedToTheWindowLosingIt) {
  EXPECT_EQ(SetCapture(a1_), nullptr);
  EXPECT_EQ(SetCapture(b1_), a1_);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // The first SetCapture sends nothing, as no window held the capture. The release sends 0 as the
  // new window.
  EXPECT_EQ(FocusSteps(recorder_),
            (std::vector<Step>{{a1_, WM_CAPTURECHANGED, W(b1_)}, {b1_, WM_CAPTURECHANGED, 0}}));
  SetCapture(a1_);
  EnableWindow(a_, FALSE);
  EXPECT_EQ(GetCapture(), nullptr) << "disabling a window ends its descendants' capture";
  EnableWindow(a_, TRUE);
}

}  // namespace

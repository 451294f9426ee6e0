// The spin controls on the manual clock: the held button's steps at 0, 400
// and every 50 ms after, paused while the pointer is off the button; which
// half a click presses; the ranged edit's steps, its filter and its layout;
// and the pictures of the buttons in their states.
#include "controls/spin_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/spin_edit.h"
#include "foundation/foundation_test_support.h"
#include "foundation/runtime_settings.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"

namespace {

// Reads through a fixed buffer of 64 bytes, so a longer text would come back cut to 63 characters.
// The texts in these tests are far shorter.
std::string SpinTextOf(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class SpinTest : public ::testing::Test {
 protected:
  // Registers the spin box class before any child can use it. A failed `ASSERT_NE` here is fatal,
  // so googletest skips the test's body instead of running it without a parent.
  void SetUp() override {
    RegisterSpinBoxClass(GetModuleHandleA(nullptr));
    parent_ = CreateWindowExA(0, parentClass_.name(), "Spin", WS_POPUP | WS_VISIBLE, 20, 20, 220, 120, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // Destroying the parent takes any child still alive with it. The pump afterwards handles what is
  // left in the queue while the session still exists.
  void TearDown() override {
    DestroyWindow(parent_);
    session_.Pump();
  }

  // `r` holds edges in the parent's client coordinates, not a size: {10, 10, 26, 34} makes a child
  // 16 wide and 24 high. For a child window the menu argument carries the control id, which the
  // `Subclass...DlgItem` calls look up later.
  HWND Child(const char *className, DWORD style, RECT r, int id) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  }
  // The WM_VSCROLL codes the parent received from the window.
  std::vector<WPARAM> Steps(HWND from) const {
    // The sender is told apart by `lParam`, which holds its window handle. The returned list
    // covers everything since the last `recorder_.Clear()`, so its size works as a running count
    // of steps.
    std::vector<WPARAM> steps;
    for (const MessageRecorder::Entry &e : recorder_.entries())
      if (e.hwnd == parent_ && e.message == WM_VSCROLL && e.lParam == reinterpret_cast<LPARAM>(from))
        steps.push_back(e.wParam);
    return steps;
  }
  POINT Screen(HWND window, POINT client) {
    ClientToScreen(window, &client);
    return client;
  }

  // Members are built in this order and destroyed in reverse, so the session outlives the recorder
  // and the parent's window class.
  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass parentClass_{"SpinTestParent", &MessageRecorder::Procedure};
  HWND parent_ = nullptr;
};

TEST_F(SpinTest, AHeldButtonRepeatsAfter400MsThenEvery50WhileThePointerStaysOnIt) {
  HWND spin = Child(kSpinBoxClassName, 0, {10, 10, 26, 34}, 5);
  // The box is 24 high, so y = 4 lies on the upper button and y = 60 lies below the whole window.
  const POINT upper = Screen(spin, {8, 4}), away = Screen(spin, {8, 60});
  InjectMouseMove(upper);
  InjectMouseButton(VK_LBUTTON, true, upper);
  session_.Pump();
  const size_t afterPress = Steps(spin).size();
  EXPECT_EQ(afterPress, 1u) << "one step at once";
  // 399 ms and then 1 ms pin the first repeat to exactly 400 ms: a repeat that came early would
  // already fail the first of the two checks.
  session_.Advance(399);
  EXPECT_EQ(Steps(spin).size(), 1u);
  session_.Advance(1);
  EXPECT_EQ(Steps(spin).size(), 2u) << "at 400 ms";
  session_.Advance(50);
  EXPECT_EQ(Steps(spin).size(), 3u) << "at 450 ms";
  session_.Advance(50);
  EXPECT_EQ(Steps(spin).size(), 4u) << "at 500 ms";
  InjectMouseMove(away);
  // At one step every 50 ms, 200 ms would have added four steps had the pointer stayed on the
  // button.
  session_.Advance(200);
  EXPECT_EQ(Steps(spin).size(), 4u) << "off the button the repeats pause";
  InjectMouseMove(upper);
  // One step after 50 ms shows that coming back does not start the initial 400 ms wait again.
  session_.Advance(50);
  EXPECT_EQ(Steps(spin).size(), 5u) << "and resume on it";
  InjectMouseButton(VK_LBUTTON, false, upper);
  session_.Advance(500);
  // The five steps are the press, the repeats at 400, 450 and 500 ms, and the one after the
  // return. The 500 ms since the release must add none.
  EXPECT_EQ(Steps(spin), std::vector<WPARAM>(5, SB_LINEUP));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SpinTest, TheMiddleRowIsTheUpperButtonsAndADoubleClickStepsAgain) {
  HWND spin = Child(kSpinBoxClassName, 0, {10, 10, 26, 34}, 5);  // 24 high: rows 0 to 12 are up
  // Rows 12 and 13 are the two sides of the border between the halves; 0 and 23 are the outermost
  // rows of a box 24 high.
  struct Case {
    int y;
    WPARAM code;
  } cases[] = {{0, SB_LINEUP}, {12, SB_LINEUP}, {13, SB_LINEDOWN}, {23, SB_LINEDOWN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.y);
    recorder_.Clear();
    session_.Click(spin, {8, c.y});
    EXPECT_EQ(Steps(spin), std::vector<WPARAM>{c.code});
    session_.Advance(1000);  // past the double-click time
  }
  // No time passes between these two clicks, so the second falls within the double-click time, and
  // it must step just like a single one.
  recorder_.Clear();
  session_.Click(spin, {8, 20});
  session_.Click(spin, {8, 20});
  EXPECT_EQ(Steps(spin), (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN}));
}

TEST_F(SpinTest, TheArrowSizeShrinksWithTheButtonsAndDegeneratesWithoutFailing) {
  // At width 16 the size stays 4 whether the height is 24 or 40, so there the width is the limit;
  // at 16x4 the height is. Results for tiny boxes are expected to go below zero, not to stop at
  // it.
  struct Case {
    int w, h, size;
  } cases[] = {{16, 24, 4}, {16, 40, 4}, {60, 80, 14}, {5, 24, 1}, {16, 4, -2}, {2, 2, -3}};
  for (const Case &c : cases) EXPECT_EQ(SpinArrowSize(c.w, c.h), c.size) << c.w << "x" << c.h;
  // A window of 3 by 3 pixels. Nothing is asserted about the picture; the test only needs the
  // paint to return.
  HWND tiny = Child(kSpinBoxClassName, 0, {10, 10, 13, 13}, 6);
  UpdateWindow(tiny);  // paints degenerate triangles
  session_.Pump();
}

// The ranged edit steps only while the step stays inside the range.
TEST_F(SpinTest, ARangedEditStepsInsideItsRangeOnly) {
  // A whole number moves by 1 and a decimal one by 0.125. A step taken rewrites the text in width
  // 6 with 3 decimals, so " 8.500" becomes " 8.625". A refused step leaves the text exactly as
  // typed: 0.2 - 0.125 = 0.075 is under the minimum of 0.1, and "0.2" keeps its short form.
  struct Case {
    bool decimal;
    char point;
    const char *shown;
    bool down;
    const char *becomes;
  } cases[] = {
      {false, '.', "10", false, "10"},        {false, '.', "9", false, "10"},
      {false, '.', "1", true, "1"},           {false, '.', "5", true, "4"},
      {true, '.', " 8.900", false, " 8.900"},  // 8.9 + 0.125 passes 9
      {true, '.', " 8.500", false, " 8.625"},  {true, '.', "0.2", true, "0.2"},
      {true, ',', "1,5", false, " 1,625"},     // the locale's separator read as the point
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    GetRuntimeSettings().decimalPoint = c.point;
    HWND edit = Child("EDIT", WS_BORDER, {10, 10, 110, 30}, 7);
    CSpinBoxEdit spin;
    if (c.decimal) ASSERT_TRUE(spin.SubclassDecimalDlgItem(7, CWnd::FromHandle(parent_), 0.1f, 9.0f, 1.0f, 0));
    else ASSERT_TRUE(spin.SubclassIntegerDlgItem(7, CWnd::FromHandle(parent_), 1, 10, 5, 0));
    SetWindowTextA(edit, c.shown);
    // Cleared after the text is set, so that the flag read below reports only what the key did.
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    SendMessageA(edit, WM_KEYDOWN, c.down ? VK_DOWN : VK_UP, 0);
    EXPECT_EQ(SpinTextOf(edit), c.becomes);
    // The modified flag must be set exactly when the step changed the text, so a refused step must
    // not mark the edit as modified.
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0) != 0, std::string(c.shown) != c.becomes);
    DestroyWindow(edit);
  }
  // The runtime settings are shared by the whole process, so the point is put back for the tests
  // that follow.
  GetRuntimeSettings().decimalPoint = '.';
}

TEST_F(SpinTest, ARangedEditTakesDigitsAndTheLocalesSeparatorOnly) {
  GetRuntimeSettings().decimalPoint = ',';
  HWND edit = Child("EDIT", WS_BORDER, {10, 10, 110, 30}, 7);
  CSpinBoxEdit spin;
  ASSERT_TRUE(spin.SubclassDecimalDlgItem(7, CWnd::FromHandle(parent_), 0.0f, 9.0f, 1.0f, 0));
  // The typed characters are to be the whole text, so whatever subclassing with the initial value
  // 1.0 left in the edit is removed first.
  SetWindowTextA(edit, "");
  // Drops beeps recorded earlier, so the count below covers only the characters sent in the loop.
  TakeRecordedBeeps();
  // The cast to unsigned char keeps a character above 127 from turning into a huge `wParam` by
  // sign extension.
  for (char c : std::string("1,5.-x")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
  EXPECT_EQ(SpinTextOf(edit), "1,5");
  EXPECT_EQ(TakeRecordedBeeps().size(), 3u) << "'.', '-' and 'x' are refused with a beep";
  DestroyWindow(edit);
  GetRuntimeSettings().decimalPoint = '.';
}

TEST_F(SpinTest, TheButtonsTakeASquareOfTheHeightAtMostHalfTheWidth) {
  // The edit is 20 high. At width 100 the buttons take a 20 pixel square and leave 80; at width 30
  // half the width, 15, is less than 20, so they take 15 and leave 15.
  struct Case {
    int width;
    int clientWidth;
  } cases[] = {{100, 80}, {30, 15}};  // 30 is narrower than twice the height of 20
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    HWND edit = Child("EDIT", 0, {10, 10, 10 + c.width, 30}, 7);
    CSpinEdit spin;
    spin.SubclassWindow(edit);
    spin.EnableSpin(true);
    RECT client;
    GetClientRect(edit, &client);
    EXPECT_EQ(client.right, c.clientWidth);
    EXPECT_EQ(SendMessageA(edit, kGetSpinShown, kSpinSwitch, 0), 1);
    spin.EnableSpin(false);
    GetClientRect(edit, &client);
    EXPECT_EQ(client.right, c.width) << "hidden buttons give the width back at once";
    DestroyWindow(edit);
  }
}

TEST_F(SpinTest, AnEditsOwnButtonsRepeatLikeTheSpinBox) {
  HWND edit = Child("EDIT", 0, {10, 10, 110, 30}, 7);
  CSpinEdit spin;
  spin.SubclassWindow(edit);
  spin.EnableSpin(true);
  // The edit is 100 by 20, so its buttons cover x from 80 to 99. The point (90, 15) is in their
  // lower half, beyond the client area's right edge at 80, while (40, 15) is over the text.
  const POINT lower = Screen(edit, {90, 15}), away = Screen(edit, {40, 15});
  InjectMouseMove(lower);
  InjectMouseButton(VK_LBUTTON, true, lower);
  session_.Pump();
  EXPECT_EQ(GetFocus(), edit) << "the edit takes the focus";
  // 450 ms hold three steps: the press itself, 400 ms and 450 ms.
  session_.Advance(450);
  EXPECT_EQ(Steps(edit), std::vector<WPARAM>(3, SB_LINEDOWN));
  InjectMouseMove(away);
  session_.Advance(100);
  EXPECT_EQ(Steps(edit).size(), 3u);
  // The button is released away from the spin buttons on purpose: the press must end there too,
  // with the capture given up and no step left to come.
  InjectMouseButton(VK_LBUTTON, false, away);
  session_.Advance(500);
  EXPECT_EQ(Steps(edit).size(), 3u);
  EXPECT_FALSE(spin.tracking);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(edit);
}

TEST_F(SpinTest, TheButtonsLookAsTheyShould) {
  struct Case {
    const char *golden;
    bool edit, pressed, disabled;
  } cases[] = {{"controls/testdata/spin_box_plain.png", false, false, false},
               {"controls/testdata/spin_box_pressed.png", false, true, false},
               {"controls/testdata/spin_box_disabled.png", false, false, true},
               {"controls/testdata/spin_edit_bordered.png", true, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    // Declared before the window and alive until after `DestroyWindow`, so the object is there for
    // every message of the subclassed edit. The spin box cases leave it unattached.
    CSpinBoxEdit spin;
    HWND window = c.edit ? Child("EDIT", WS_BORDER, {10, 10, 90, 32}, 7) : Child(kSpinBoxClassName, 0, {10, 10, 26, 42}, 5);
    if (c.edit) spin.SubclassIntegerDlgItem(7, CWnd::FromHandle(parent_), 1, 99, 42, 0);
    if (c.disabled) EnableWindow(window, FALSE);
    const POINT upper = Screen(window, {8, 4});
    if (c.pressed) {
      InjectMouseMove(upper);
      InjectMouseButton(VK_LBUTTON, true, upper);
    }
    // Lets the pending input and painting finish before the capture. The pressed case releases the
    // button only after its picture is taken, because the release would change the picture.
    session_.Pump();
    ExpectGolden(*CaptureWindow(window), c.golden);
    if (c.pressed) InjectMouseButton(VK_LBUTTON, false, upper);
    session_.Pump();
    DestroyWindow(window);
  }
}

}  // namespace

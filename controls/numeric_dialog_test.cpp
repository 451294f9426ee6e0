// The one-number prompt under modal drivers: its layout from the label and
// the range, the colon of the label, the range message shown once with the
// focus kept, Enter confirming a valid number, and its picture.
#include "controls/numeric_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/message_box.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_family.h"

namespace {

// Runs CNumericDialog under queued modal drivers that type, click and close it, then checks
// DoModal's answer and the dialog's `value`. The fixture installs the program's message box as
// error presenter, so a range message opens as a window that a driver can read and answer. Nested
// drivers follow the order in which the windows run: the prompt, the range message, then the
// prompt again.
std::string PromptText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Gives client coordinates of the dialog, the same system in which the layout places label and
// edit.
RECT RectInDialog(HWND dialog, int id) {
  RECT rect;
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

class NumericDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override {
    // The presenter is a member of the fixture, so the previous one is put back before the fixture
    // goes away.
    SetErrorPresenter(previous_);
    session_.Pump();
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  MessageBoxPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
};

// Repeats the layout's arithmetic with the dialog's own font and compares the result with the
// windows, so a change of the width formula has to be made in both places.
TEST_F(NumericDialogTest, TheEditFitsTheRangesDigitsAndTheLabelKeepsOneColon) {
  struct Case {
    const char *label;
    int32_t minimum, maximum;
    const char *shown;
    // The characters of the longer bound, with the sign counted: 4 for -100 to 5, where the upper
    // bound alone would give 1.
    int digits;
  } cases[] = {{"Line number", 1, 32000, "Line number:", 5}, {"Width:", 1, 9, "Width:", 1},
               {"Offset", -100, 5, "Offset:", 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    CNumericDialog dialog("Go To", c.label, c.minimum, c.maximum, c.minimum, 0);
    session_.OnModal([&](HWND box) {
      EXPECT_EQ(PromptText(box), "Go To");
      EXPECT_EQ(PromptText(GetDlgItem(box, CNumericDialog::kLabel)), c.shown);
      HDC dc = GetDC(box);
      // The label must be measured in the font the dialog uses; the DC's initial font would give
      // other widths.
      HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
      TEXTMETRICA metrics{};
      GetTextMetrics(dc, &metrics);
      SIZE label{};
      GetTextExtentPoint32(dc, c.shown, static_cast<int>(std::string(c.shown).size()), &label);
      SelectObject(dc, previous);
      ReleaseDC(box, dc);
      const int charWidth =
          metrics.tmAveCharWidth + (metrics.tmMaxCharWidth - metrics.tmAveCharWidth) / 4 + metrics.tmOverhang;
      const RECT edit = RectInDialog(box, CNumericDialog::kEdit), text = RectInDialog(box, CNumericDialog::kLabel);
      const int height = edit.bottom - edit.top;
      EXPECT_EQ(edit.right - edit.left, 2 * GetSystemMetrics(SM_CXBORDER) + (c.digits + 1) * charWidth + height)
          << "the digits, one more, and a square for the buttons";
      EXPECT_EQ(text.right - text.left, label.cx);
      EXPECT_EQ(edit.left, text.right + 5);
      RECT client;
      GetClientRect(box, &client);
      // An odd remainder cannot be split evenly, so the two sides may differ by one pixel.
      EXPECT_LE(std::abs((text.left - client.left) - (client.right - edit.right)), 1) << "centred together";
      RECT editClient;
      GetClientRect(GetDlgItem(box, CNumericDialog::kEdit), &editClient);
      // Looks at the edit's client area, which is what remains for text beside the spin buttons,
      // and allows one pixel less than the digits and the spare one need.
      EXPECT_GE(editClient.right, (c.digits + 1) * charWidth - 1) << "the spin buttons leave room for the digits";
      session_.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

// The click on OK takes the focus from the edit, which starts the check: 0 lies outside 1 to 100,
// so the message opens instead of the prompt closing. Its Enter returns to the prompt, where 42 is
// confirmed by a second Enter.
TEST_F(NumericDialogTest, ANumberOutsideTheRangeIsReportedOnceAndCannotBeConfirmed) {
  CNumericDialog dialog("Go To", "Line", 1, 100, 50, 0);
  int messages = 0;
  session_.OnModal([&](HWND box) {
    HWND edit = GetDlgItem(box, CNumericDialog::kEdit);
    ASSERT_EQ(GetFocus(), edit);
    EXPECT_EQ(PromptText(edit), "50");
    SetWindowTextA(edit, "0");
    session_.Click(GetDlgItem(box, IDOK), {6, 6});
    // `box` and `edit` are captured by value, because this driver runs after the outer one has
    // returned and its parameter and local are gone. `messages` and `session_` live on, so they
    // can be reached by reference.
    session_.OnModal([&, box, edit](HWND message) {
      ++messages;
      EXPECT_NE(message, box);
      EXPECT_EQ(PromptText(GetDlgItem(message, COrvikMessageBox::kTextItem)), "Enter a value from 1 to 100.");
      session_.Key(VK_RETURN);
      session_.OnModal([&, box, edit](HWND still) {
        EXPECT_EQ(still, box) << "the prompt stays open";
        EXPECT_EQ(GetFocus(), edit);
        SetWindowTextA(edit, "42");
        session_.Key(VK_RETURN);
      });
    });
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Click, loss of focus and refocus all belong to one wrong entry and must lead to one message,
  // not one for each step.
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(dialog.value, 42) << "Enter confirms the valid number";
}

// The number confirmed is the one checked, however many characters it has.
TEST_F(NumericDialogTest, OkConfirmsTheNumberThatWasChecked) {
  CNumericDialog dialog("Go To", "Line", 1, 100, 50, 0);
  session_.OnModal([&](HWND box) {
    // Ten characters for a range that needs three, within the 30 that are read. Read as octal the
    // text would be 34, so 42 also pins base 10.
    SetWindowTextA(GetDlgItem(box, CNumericDialog::kEdit), "0000000042");
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.value, 42);
}

// The edit holds 0, which is out of range, when the click on Cancel takes the focus away. No
// driver is queued for a message, so the check must be skipped on this way out.
TEST_F(NumericDialogTest, CancelClosesWithoutAMessage) {
  CNumericDialog dialog("Go To", "Line", 1, 100, 50, 0);
  session_.OnModal([&](HWND box) {
    SetWindowTextA(GetDlgItem(box, CNumericDialog::kEdit), "0");
    session_.Click(GetDlgItem(box, IDCANCEL), {6, 6});
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(NumericDialogTest, ThePromptLooksAsItShould) {
  // The upper bound of 32000 gives the edit its five-digit width, so the pinned picture depends on
  // the range as well as on the label.
  CNumericDialog dialog("Go To Line", "Line number", 1, 32000, 120, 0);
  session_.OnModal([&](HWND box) {
    // Handles the waiting messages first, so that the controls are painted when the picture is
    // taken.
    session_.Pump();
    ExpectGolden(*CaptureWindow(box), "controls/testdata/numeric_prompt.png");
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace

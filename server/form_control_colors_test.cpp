// The colours an open form gives its control windows: the control's own
// colour text, the form behind a one-colour text, grey text when disabled,
// and what the user sees of a coloured check box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/control_border.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/types.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_brushes.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Checks the form's colour answers by playing the control's part. The fixture creates a blue form
// with a check box; most tests open it, send a colour message with a memory device context, and
// compare the returned brush and the state left in that context. Comparing brush handles works
// because the cache returns the same handle for the same colour. The last test looks at the drawn
// pixels instead.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class FormControlColors : public ScriptRuntimeTest {
 protected:
  // The base set-up and the form services have to come before the first script line, which already
  // creates a form.
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    Run("f = new Form(); f.MDI = false; f.color = \"blue\"; f.width = 30; f.height = 8");
    // Takes the last window in the list as the form the script has just created.
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("c = new CheckBox(f, \"paid\"); c.text = \"Paid\"; c.left = 2; c.top = 2; c.width = 12");
  }
  // Forms are closed and their pending messages handled while the script runtime is still up; the
  // base class goes last.
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    ScriptRuntimeTest::TearDown();
  }
  // The check box is the form's first control, hence index 0; a control added by a test follows at
  // 1.
  HWND CheckBoxWindow() { return form->GetControl(0)->Window(); }

  // As a member it exists before SetUp runs and outlives TearDown, which still pumps it.
  WindowTestSession session;
  CDefWind *form = nullptr;
};

TEST_F(FormControlColors, EachControlAsksInItsOwnColourText) {
  struct Case {
    const char *setup;
    HBRUSH brush;
    COLORREF text;
    COLORREF background;  // only with a colour text
    int mode;             // only without one
    bool disabled;
  };
  // Uses the form's own function with the same arguments, background first and the control's text
  // colour second, so the test does not fix a particular shade.
  const COLORREF grey = PickTextColor(kYellow, kRed);
  // In the second case "red" gives red for both text and background, so the background becomes the
  // form's blue. In the last, without a colour text, the answer is the null brush with black text.
  const Case cases[] = {
      {"c.color = \"red/yellow\"", GetCachedSolidBrush(kYellow), kRed, kYellow, 0, false},
      // Text and background alike would hide the caption: the form shows.
      {"c.color = \"red\"", GetCachedSolidBrush(kBlue), kRed, kBlue, 0, false},
      {"c.color = \"red/yellow\"", GetCachedSolidBrush(kYellow), grey, kYellow, 0, true},
      {"c.color = \"\"", static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), RGB(0, 0, 0), 0, TRANSPARENT, false},
  };
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  for (const Case &c : cases) {
    ASSERT_EQ(Run(c.setup), "") << c.setup;
    // Set in every round, so the disabled case does not carry over into the next one.
    form->GetControl(0)->Aggregate().Enabled(!c.disabled, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    // Starts from the opposite mode, so TRANSPARENT afterwards can only come from the form's
    // answer.
    SetBkMode(dc, OPAQUE);
    const LRESULT answer = SendMessageA(form->m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(CheckBoxWindow()));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(answer), c.brush) << c.setup;
    EXPECT_EQ(GetTextColor(dc), c.text) << c.setup;
    // Without a colour text the form sets no background colour, so only the mode is worth
    // checking.
    if (c.mode == TRANSPARENT) {
      EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << c.setup;
    } else {
      EXPECT_EQ(GetBkColor(dc), c.background) << c.setup;
    }
    DeleteDC(dc);
  }
}

TEST_F(FormControlColors, ASelectAnswersInWindowColours) {
  struct Case {
    const char *color;
    COLORREF text;
    COLORREF background;
    bool disabled;
  };
  const COLORREF white = RGB(255, 255, 255);
  // An empty text is read as "WindowText/Window". The disabled case offers the button shadow
  // colour to PickTextColor, where the check box offers its own text colour.
  const Case cases[] = {
      // Its own "black" would hide the chosen text: white goes behind it.
      {"black", RGB(0, 0, 0), white, false},
      {"red/yellow", kRed, kYellow, false},
      {"", GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW), false},
      {"red/yellow", PickTextColor(kYellow, GetSysColor(COLOR_BTNSHADOW)), kYellow, true},
  };
  // The select becomes control 1, after the fixture's check box.
  Run("colours = {\"a\", \"b\"}; pick = new Select(f, \"pick\"); pick.options = \"array colours\"; pick.top = 4");
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  for (const Case &c : cases) {
    // The select's script class has no colour or enabled property yet.
    form->GetControl(1)->Color(c.color, 1);
    form->GetControl(1)->Aggregate().Enabled(!c.disabled, 1);
    HWND select = form->GetControl(1)->Window();
    ASSERT_NE(select, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    const LRESULT answer = SendMessageA(form->m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(select));
    // Printing the disabled flag tells the two "red/yellow" cases apart in a failure.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(answer), GetCachedSolidBrush(c.background)) << c.color << c.disabled;
    EXPECT_EQ(GetTextColor(dc), c.text) << c.color << c.disabled;
    EXPECT_EQ(GetBkColor(dc), c.background) << c.color << c.disabled;
    DeleteDC(dc);
  }
}

TEST_F(FormControlColors, AWindowThatIsNoControlGetsTheFormsColour) {
  ASSERT_EQ(Run("f.open()"), "");
  // Created straight through Win32, so no form control stands behind it and the form answers with
  // its plain background brush.
  HWND stranger = CreateWindowExA(0, "STATIC", "x", WS_CHILD, 0, 0, 10, 10, form->m_hWnd, nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageA(form->m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(stranger))),
            GetCachedSolidBrush(kBlue));
  DeleteDC(dc);
  DestroyWindow(stranger);
}

TEST_F(FormControlColors, TheCheckBoxShowsItsBackgroundColour) {
  Run("c.color = \"red/yellow\"");
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  // The picture holds the whole window, frame included.
  RECT box{}, frame{};
  GetWindowRect(CheckBoxWindow(), &box);
  GetWindowRect(form->m_hWnd, &frame);
  std::unique_ptr<Surface> picture = CaptureWindow(form->m_hWnd);
  ASSERT_TRUE(picture);
  // Both rectangles are in screen coordinates, so subtracting the frame's corner gives a position
  // in the picture: a right edge of 120 with the frame at 20 reads column 98. The right and bottom
  // edges lie just outside the box, so 2 less falls inside its lower right corner.
  EXPECT_EQ(ColorOfPixel(picture->Get(box.right - 2 - frame.left, box.bottom - 2 - frame.top)), kYellow);
}

}  // namespace

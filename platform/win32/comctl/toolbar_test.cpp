// The tool bar as its users meet it: buttons laid out and wrapped, clicked,
// checked in groups, drawn from an image strip, and tips over them after the
// delay.
#include "platform/win32/comctl/toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/virtual_keys.h"

namespace {

// What the bar's parent heard: the commands and the tip texts asked for.
std::vector<int> commandsHeard;
// Button ids in the order their text was requested. Reading a tip's text through TTM_GETTEXTA asks
// again, so a test compares this list before it makes that call.
std::vector<UINT_PTR> tipsAskedFor;

// Records commands and answers text requests, and leaves every other message to the default
// procedure.
LRESULT CALLBACK ToolbarHost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    commandsHeard.push_back(LOWORD(wParam));
    return 0;
  }
  if (message == WM_NOTIFY) {
    auto *ask = reinterpret_cast<TOOLTIPTEXTA *>(lParam);
    // The code is checked before the text fields are touched, because other notifications, such as
    // the tip's TTN_SHOW and TTN_POP, carry a bare NMHDR with no text fields behind it.
    if (ask->hdr.code != TTN_NEEDTEXTA) return 0;
    tipsAskedFor.push_back(ask->hdr.idFrom);
    // A string literal outlives this call, and its address lies above 0xFFFF, so the tip takes it
    // for text and not for a string resource id.
    ask->lpszText = const_cast<LPSTR>(ask->hdr.idFrom == 101 ? "Open table" : "Save");
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The state precedes the style in TBBUTTON but follows it in these parameters, so a caller can
// name a style alone and still get an enabled button.
TBBUTTON Button(int image, int id, BYTE style = TBSTYLE_BUTTON, BYTE state = TBSTATE_ENABLED) {
  return TBBUTTON{image, id, state, style, {}, 0, 0};
}
// Image 0 means the standard separator width of 8, and id 0 keeps it apart from the buttons the
// tests look up.
TBBUTTON Separator() { return TBBUTTON{0, 0, 0, TBSTYLE_SEP, {}, 0, 0}; }

// A strip of two 16 x 15 images on the button face: a red square, a blue one.
HBITMAP TwoImageStrip() {
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen and not with the new memory DC, whose initial bitmap is
  // monochrome and would lose the colours.
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 15);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  // Right and bottom edges are exclusive, so red fills x 4 to 11 and y 4 to 10. Blue is the same
  // square in the second cell: 16 + 4 = 20.
  RECT all{0, 0, 32, 15}, red{4, 4, 12, 11}, blue{20, 4, 28, 11};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH r = CreateSolidBrush(RGB(255, 0, 0)), b = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &red, r);
  FillRect(dc, &blue, b);
  DeleteObject(r);
  DeleteObject(b);
  // The strip must leave the DC before it is handed out, since a bitmap can be selected into only
  // one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // The caller owns the strip and has to delete it.
  return strip;
}

// Gives each test a fresh parent window and helpers that build a bar in it and find its buttons.
// The session is declared before the window class, so it is built first and destroyed last.
class ToolbarTest : public ::testing::Test {
 protected:
  // The bar's class must be registered before MakeBar runs. The two lists are globals that outlast
  // a test, so they are emptied here.
  void SetUp() override {
    InitCommonControls();
    commandsHeard.clear();
    tipsAskedFor.clear();
    host_ = CreateWindowExA(0, "ToolbarHost", "host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
  }
  // Pumping after the destruction drains leftover messages while the session and the window class
  // still exist.
  void TearDown() override {
    DestroyWindow(host_);
    session_.Pump();
  }
  // The two CCS styles keep the bar at the size given here and not at one fitted to the parent, so
  // the width decides where rows wrap.
  HWND MakeBar(DWORD style, int width, const std::vector<TBBUTTON> &buttons) {
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | style,
                               0, 0, width, 60, host_, reinterpret_cast<HMENU>(59392), nullptr, nullptr);
    // The structure size goes first, because the bar needs it to read the button array that
    // follows.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return bar;
  }
  RECT ItemRect(HWND bar, int index) {
    // The -1 values make an unanswered request fail a comparison and not pass for a rectangle at
    // the origin.
    RECT r{-1, -1, -1, -1};
    SendMessageA(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // In the bar's client coordinates: the first button under a divider, {0, 2, 24, 24}, gives (12,
  // 13).
  POINT Centre(HWND bar, int index) {
    RECT r = ItemRect(bar, index);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  WindowTestSession session_;
  TestWindowClass hostClass_{"ToolbarHost", ToolbarHost};
  HWND host_ = nullptr;
};

// Compares each item's rectangle with a table, over three bars that share one set of buttons.
TEST_F(ToolbarTest, ButtonsLieInRowsThatWrapAtTheEdgeOrAfterAWrapState) {
  struct Case {
    const char *what;
    DWORD style;
    int width;
    std::vector<RECT> rects;
  };
  // Buttons 24 x 22 and a separator of 8, under the 2-pixel divider.
  const std::vector<TBBUTTON> buttons = {Button(0, 1), Button(1, 2), Separator(), Button(0, 3),
                                         Button(1, 4, TBSTYLE_BUTTON, TBSTATE_ENABLED | TBSTATE_WRAP), Button(0, 5)};
  // In the wide bar only TBSTATE_WRAP can end the row, as 104 + 24 = 128 would still fit in 300.
  // In the 60-pixel bar the third button would end at 56 + 24 = 80, so it starts a row at y = 2 +
  // 22 = 24. Without the divider all tops move up by 2.
  const Case cases[] = {
      {"wide", 0, 300, {{0, 2, 24, 24}, {24, 2, 48, 24}, {48, 2, 56, 24}, {56, 2, 80, 24}, {80, 2, 104, 24}, {0, 24, 24, 46}}},
      {"narrow and wrapable", TBSTYLE_WRAPABLE, 60,
       {{0, 2, 24, 24}, {24, 2, 48, 24}, {48, 2, 56, 24}, {0, 24, 24, 46}, {24, 24, 48, 46}, {0, 46, 24, 68}}},
      {"no divider", CCS_NODIVIDER, 300,
       {{0, 0, 24, 22}, {24, 0, 48, 22}, {48, 0, 56, 22}, {56, 0, 80, 22}, {80, 0, 104, 22}, {0, 22, 24, 44}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HWND bar = MakeBar(c.style, c.width, buttons);
    for (size_t i = 0; i < c.rects.size(); ++i) {
      // Items past the bar's 60-pixel height still report a rectangle, like the narrow case's last
      // row at 46 to 68.
      const RECT got = ItemRect(bar, int(i));
      EXPECT_TRUE(EqualRect(&got, &c.rects[i])) << i << ": " << got.left << "," << got.top << "," << got.right << ","
                                               << got.bottom;
    }
    DestroyWindow(bar);
  }
}

// Follows clicks through to the checked states and the commands heard, then covers a cancelled
// press and lookups by id.
TEST_F(ToolbarTest, ClicksCommandToggleAndCheckOneOfAGroup) {
  HWND bar = MakeBar(0, 300,
                     {Button(0, 10), Button(0, 11, TBSTYLE_CHECK), Separator(), Button(0, 20, TBSTYLE_CHECKGROUP),
                      Button(0, 21, TBSTYLE_CHECKGROUP), Button(0, 22, TBSTYLE_CHECKGROUP),
                      Button(0, 30, TBSTYLE_BUTTON, 0)});
  // An unknown id answers -1, which would also read as true here, so this is only for ids the bar
  // holds.
  auto checked = [&](int id) { return SendMessageA(bar, TB_ISBUTTONCHECKED, id, 0) != 0; };
  session_.Click(bar, Centre(bar, 0));
  session_.Click(bar, Centre(bar, 1));
  EXPECT_TRUE(checked(11));
  session_.Click(bar, Centre(bar, 1));
  EXPECT_FALSE(checked(11));
  session_.Click(bar, Centre(bar, 3));
  session_.Click(bar, Centre(bar, 5));
  EXPECT_FALSE(checked(20));
  EXPECT_TRUE(checked(22));
  session_.Click(bar, Centre(bar, 5));  // a checked group button stays checked
  EXPECT_TRUE(checked(22));
  session_.Click(bar, Centre(bar, 6));  // disabled: nothing
  session_.Click(bar, Centre(bar, 2));  // the separator: nothing
  // One entry for each click that counted: 10 once, 11 for checking and again for unchecking, 20,
  // then 22 twice, since clicking the checked group button still sends its command.
  EXPECT_EQ(commandsHeard, (std::vector<int>{10, 11, 11, 20, 22, 22}));

  // Pressed, dragged off and released elsewhere: no command, not left pressed.
  POINT from = Centre(bar, 0), to{200, 40};
  // Injected input takes screen coordinates. The release point (200, 40) is inside the bar, but
  // right of the last button, which ends at 6 * 24 + 8 = 152, and below the row.
  ClientToScreen(bar, &from);
  ClientToScreen(bar, &to);
  InjectMouseMove(from);
  InjectMouseButton(VK_LBUTTON, true, from);
  // The bar sees the injected press only once messages are pumped, so the pressed state is read
  // afterwards.
  session_.Pump();
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONPRESSED, 10, 0));
  InjectMouseMove(to);
  InjectMouseButton(VK_LBUTTON, false, to);
  session_.Pump();
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONPRESSED, 10, 0));
  EXPECT_EQ(commandsHeard.size(), 6u);
  // The separator counts as an index: 10, 11, separator and 20 come before 21.
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 21, 0), 4);
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 99, 0), -1);
  EXPECT_EQ(SendMessageA(bar, TB_ISBUTTONCHECKED, 99, 0), -1);
  DestroyWindow(bar);
}

// Samples one pixel inside each button's square, then compares the whole bar with a stored
// picture.
TEST_F(ToolbarTest, ImagesComeFromTheStripAndADisabledOneIsEmbossed) {
  HWND bar = MakeBar(CCS_NODIVIDER, 300, {Button(0, 1), Button(1, 2), Button(1, 3, TBSTYLE_BUTTON, 0)});
  HBITMAP strip = TwoImageStrip();
  TBADDBITMAP source{nullptr, reinterpret_cast<UINT_PTR>(strip)};
  // The answer is the index of the first image added, 0 for an empty bar.
  EXPECT_EQ(SendMessageA(bar, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&source)), 0);
  DeleteObject(strip);  // the bar keeps its own copy
  session_.Pump();
  auto picture = CaptureWindow(bar);
  // Image cells start at (4, 3) in each 24 x 22 button; the squares at (4, 4) in the cell.
  EXPECT_EQ(picture->Get(4 + 4 + 2, 3 + 4 + 2), 0xFF0000u);
  EXPECT_EQ(picture->Get(24 + 4 + 4 + 2, 3 + 4 + 2), 0x0000FFu);
  const uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
  // A COLORREF keeps red in its low byte while the picture keeps it in the high one, so the outer
  // bytes swap: 0x0000FF becomes 0xFF0000.
  const uint32_t shadowPixel = ((shadow & 0xFF) << 16) | (shadow & 0xFF00) | ((shadow >> 16) & 0xFF);
  // The third button uses the blue image too, but is disabled, so the shadow colour stands where
  // blue was.
  EXPECT_EQ(picture->Get(48 + 4 + 4 + 2, 3 + 4 + 2), shadowPixel);
  ExpectGolden(*picture, "platform/win32/comctl/testdata/toolbar_buttons.png");
  DestroyWindow(bar);
}

// Walks one tip through its life on the session's clock: delay, text, leaving, press, auto-pop and
// the end of the bar.
TEST_F(ToolbarTest, ATipShowsTheParentsTextAfterTheDelayAndGoesWithThePointer) {
  HWND bar = MakeBar(TBSTYLE_TOOLTIPS, 300, {Button(0, 100), Button(0, 101)});
  HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
  POINT over = Centre(bar, 1);
  ClientToScreen(bar, &over);
  InjectMouseMove(over);
  session_.Pump();
  // Stops one tick short, so the next step shows that the tip appears exactly when the delay ends.
  session_.Advance(kTooltipInitialDelay - 1);
  EXPECT_FALSE(IsWindowVisible(tips));
  session_.Advance(1);
  ASSERT_TRUE(IsWindowVisible(tips));
  EXPECT_EQ(tipsAskedFor, (std::vector<UINT_PTR>{101}));
  RECT where;
  GetWindowRect(tips, &where);
  // The popup sits at the pointer's x and 20 below it, as long as the screen's edge does not push
  // it back.
  EXPECT_EQ(where.left, over.x);
  EXPECT_EQ(where.top, over.y + 20);
  char text[80] = "";
  // The bar and the button id together name the tool. The buffer has the 80 characters
  // TTM_GETTEXTA may fill.
  TOOLINFOA tool{sizeof tool, 0, bar, 101, {}, nullptr, text, 0};
  SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "Open table");
  ExpectGolden(*CaptureWindow(tips), "platform/win32/comctl/testdata/tooltip.png", {48, 0.005});

  // Off the buttons the tip goes; back over one it comes after the delay; a
  // press hides it and no command is lost.
  POINT away = over;
  // The centre of the second button is x = 36, so this is 236: past the last button but still in
  // the 300-wide bar, which therefore sees the move.
  away.x += 200;
  InjectMouseMove(away);
  session_.Pump();
  EXPECT_FALSE(IsWindowVisible(tips));
  InjectMouseMove(over);
  // The tip was already hidden when the pointer came back, so the full initial delay applies and
  // not the shorter reshow one.
  session_.Advance(kTooltipInitialDelay);
  EXPECT_TRUE(IsWindowVisible(tips));
  InjectMouseButton(VK_LBUTTON, true, over);
  InjectMouseButton(VK_LBUTTON, false, over);
  session_.Pump();
  EXPECT_FALSE(IsWindowVisible(tips));
  EXPECT_EQ(commandsHeard, (std::vector<int>{101}));
  session_.Advance(kTooltipInitialDelay);
  EXPECT_FALSE(IsWindowVisible(tips));  // not again until the pointer leaves the button

  // Left alone, a tip goes after the auto-pop delay.
  POINT first = Centre(bar, 0);
  ClientToScreen(bar, &first);
  // Entering a different button ends the silence that the press left on the other one.
  InjectMouseMove(first);
  session_.Advance(kTooltipInitialDelay);
  EXPECT_TRUE(IsWindowVisible(tips));
  session_.Advance(kTooltipAutopopDelay);
  EXPECT_FALSE(IsWindowVisible(tips));
  DestroyWindow(bar);
  // The tip window does not outlive its bar.
  EXPECT_FALSE(IsWindow(tips));
}

}  // namespace

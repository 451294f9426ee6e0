// Bubble help at the screen's edges, with more lines than the screen holds
// and with none; it holds the capture until the button's release, then
// hands it back; and its picture.
#include "controls/bubble_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// Shows real bubbles inside a test session and judges them by window rectangle, by who holds the
// capture and by a picture. ShownAndClosed finds the bubble through GetCapture and measures it
// before injecting the release, because afterwards the window is gone. The empty-list and picture
// tests call ShowBubbleHelp themselves, since they must look at the state between showing and
// release.
class BubbleHelpTest : public ::testing::Test {
 protected:
  // The bubble is the window holding the capture; released by the button's
  // release anywhere.
  RECT ShownAndClosed(const std::vector<std::string> &lines, POINT anchor) {
    ShowBubbleHelp(lines, anchor);
    HWND bubble = GetCapture();
    RECT at{};
    // Without a bubble the zero rectangle goes back; at the top edge its top of 0 would pass, but
    // its bottom of 0 is not greater than 5, so the case still fails.
    if (!bubble) return at;
    GetWindowRect(bubble, &at);
    InjectMouseButton(VK_LBUTTON, false, {5, 5});
    session_.Pump();
    EXPECT_FALSE(IsWindow(bubble)) << "the release closes it";
    return at;
  }
  WindowTestSession session_;
  const int screenWidth_ = GetSystemMetrics(SM_CXSCREEN), screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
};

TEST_F(BubbleHelpTest, TheBubbleStaysOnTheScreen) {
  const std::vector<std::string> lines = {"Procedure Customer_OnOpen", "line 12"};
  struct Case {
    const char *where;
    POINT anchor;
  } cases[] = {{"middle", {200, 300}}, {"right edge", {screenWidth_ - 10, 300}}, {"top edge", {200, 5}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    const RECT at = ShownAndClosed(lines, c.anchor);
    const std::string where = c.where;
    if (where == "middle") {
      EXPECT_EQ(at.left, c.anchor.x) << "bottom-left at the anchor";
      EXPECT_EQ(at.bottom, c.anchor.y);
    }
    // The anchor leaves 10 pixels to its right, so a bubble that ends at the edge must have moved
    // left of it.
    if (where == "right edge") EXPECT_EQ(at.right, screenWidth_) << "ends at the screen's edge";
    if (where == "top edge") {
      EXPECT_EQ(at.top, 0);
      EXPECT_GT(at.bottom, c.anchor.y) << "it then covers the anchor";
    }
  }
}

TEST_F(BubbleHelpTest, ATallListShowsTheWholeLinesThatFit) {
  const std::vector<std::string> lines(400, "x");
  const RECT at = ShownAndClosed(lines, {100, 100});
  EXPECT_EQ(at.top, 0);
  EXPECT_LE(at.bottom, screenHeight_);
  // On a screen 600 pixels high the bottom must lie from 571 to 600: the gap stays below 30
  // pixels.
  EXPECT_GT(at.bottom, screenHeight_ - 30) << "only whole lines were given up";
}

TEST_F(BubbleHelpTest, AnEmptyListShowsNothingAndLeavesTheCapture) {
  HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  // A known holder tells a capture that is handed back from one that is merely released.
  SetCapture(holder);
  const std::vector<std::string> none;
  ShowBubbleHelp(none, {50, 50});
  EXPECT_EQ(GetCapture(), holder);
  const std::vector<std::string> lines = {"shown"};
  ShowBubbleHelp(lines, {50, 50});
  EXPECT_NE(GetCapture(), holder);
  InjectMouseButton(VK_LBUTTON, false, {5, 5});
  session_.Pump();
  EXPECT_EQ(GetCapture(), holder) << "the capture goes back";
  ReleaseCapture();
  DestroyWindow(holder);
}

TEST_F(BubbleHelpTest, TheBubbleLooksAsItShould) {
  const std::vector<std::string> lines = {"function OnOpen", "  Customer.dbf"};
  ShowBubbleHelp(lines, {40, 80});
  // Painting waits in the queue, so it is pumped before the picture is taken.
  session_.Pump();
  ExpectGolden(*CaptureWindow(GetCapture()), "controls/testdata/bubble_help.png");
  InjectMouseButton(VK_LBUTTON, false, {5, 5});
  session_.Pump();
}

}  // namespace

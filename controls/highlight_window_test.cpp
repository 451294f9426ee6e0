// The marching frame over a parent window: its starting phases for a
// rectangle, a full round after four ticks, its picture after the first
// tick, and hiding with or without a running timer.
#include "controls/highlight_window.h"

#include <gtest/gtest.h>

#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// Each test gets a visible 60 x 40 parent, because a child frame can count as visible only while
// its parent is.
class HighlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent_.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr));
  }
  void TearDown() override { parent_.DestroyWindow(); }

  WindowTestSession session_;
  CWnd parent_;
};

// The cases cover sides that are multiples of 8, where all phases are 0, and odd sides, where the
// phases differ from edge to edge.
TEST_F(HighlightTest, ThePhasesStartFromTheRectangleAndComeRound) {
  struct Case {
    RECT rect;
    int left, bottom, right, top;
  } cases[] = {
      {{10, 8, 30, 20}, 0, 4, 0, 4},  // 20 x 12
      {{0, 0, 16, 16}, 0, 0, 0, 0},
      {{5, 5, 18, 12}, 0, 7, 6, 1},   // 13 x 7
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rect.right - c.rect.left);
    CHighLights frame;
    ASSERT_TRUE(frame.Start(c.rect, &parent_));
    EXPECT_EQ(frame.LeftPhase(), c.left);
    EXPECT_EQ(frame.BottomPhase(), c.bottom);
    EXPECT_EQ(frame.RightPhase(), c.right);
    EXPECT_EQ(frame.TopPhase(), c.top);
    EXPECT_TRUE(frame.Hidden());
    EXPECT_FALSE(frame.IsWindowVisible());
    // One timer period passes, so exactly one tick is due.
    session_.Advance(300);
    EXPECT_FALSE(frame.Hidden()) << "the first tick shows it";
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_EQ(frame.LeftPhase(), (c.left + 2) % 8);
    // The top edge runs backwards, and adding 6 is the same as taking 2 away modulo 8 without a
    // negative remainder.
    EXPECT_EQ(frame.TopPhase(), (c.top + 6) % 8);
    // Three more ticks make four in all, and 4 x 2 = 8 brings each phase back to its start.
    session_.Advance(900);
    EXPECT_EQ(frame.LeftPhase(), c.left);
    EXPECT_EQ(frame.BottomPhase(), c.bottom);
    EXPECT_EQ(frame.RightPhase(), c.right);
    EXPECT_EQ(frame.TopPhase(), c.top);
    frame.Stop(TRUE);
    EXPECT_FALSE(frame.TimerRunning());
    EXPECT_FALSE(frame.IsWindowVisible());
  }
}

// The picture is taken after one tick because the frame is hidden before that, and its phases are
// then fixed by the rectangle.
TEST_F(HighlightTest, TheFrameLooksAsPinnedAfterTheFirstTick) {
  CHighLights frame;
  ASSERT_TRUE(frame.Start({10, 8, 30, 20}, &parent_));
  session_.Advance(300);
  ExpectGolden(*CaptureWindow(frame.m_hWnd), "controls/testdata/highlight_frame.png");
  frame.Stop(FALSE);
}

TEST_F(HighlightTest, StopWithoutATimerOnlyHides) {
  CHighLights frame;
  ASSERT_TRUE(frame.Start({10, 8, 30, 20}, &parent_));
  session_.Advance(300);
  frame.Stop(FALSE);
  EXPECT_FALSE(frame.TimerRunning());
  // The window is shown by hand so that the second Stop, which finds no timer to kill, still has
  // something to hide.
  frame.ShowWindow(SW_SHOW);
  frame.Stop(TRUE);
  EXPECT_FALSE(frame.IsWindowVisible());
  EXPECT_TRUE(frame.Hidden());
  // Two periods pass; a timer still running would have shown the frame again.
  session_.Advance(600);
  EXPECT_FALSE(frame.IsWindowVisible()) << "no tick shows it again";
}

}  // namespace

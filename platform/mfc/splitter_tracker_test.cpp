// The static splitter's bar dragged as a user would, and the rectangle
// tracker's hits, moves, resizes and rubber bands, leaving no trace on the
// window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/rect_tracker.h"
#include "platform/mfc/splitter_wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"

namespace {

// A pane that remembers the widths it was given.
class WidthPane : public CWnd {
  // The splitter makes its panes through their run-time class, which needs this declaration.
  DECLARE_DYNCREATE(WidthPane)
 public:
  std::vector<int> widths;

 protected:
  void OnSize(UINT, int cx, int) { widths.push_back(cx); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(WidthPane, CWnd)
BEGIN_MESSAGE_MAP(WidthPane, CWnd)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A width of 406 is one bar of 6 and 400 pixels for the two columns to share.
    ASSERT_TRUE(host_.CreateEx(0, AfxDefaultWndClass(), "host", WS_POPUP | WS_VISIBLE, 0, 0, 406, 300, nullptr,
                               nullptr));
    ASSERT_TRUE(splitter_.CreateStatic(&host_, 1, 2));
    splitter_.MoveWindow(0, 0, 406, 300);
    // Column 0 asks for 100. Column 1 is the last one and takes the remaining 300, whatever ideal
    // it is given.
    ASSERT_TRUE(splitter_.CreateView(0, 0, RUNTIME_CLASS(WidthPane), CSize(100, 300), nullptr));
    ASSERT_TRUE(splitter_.CreateView(0, 1, RUNTIME_CLASS(WidthPane), CSize(0, 0), nullptr));
    EXPECT_FALSE(splitter_.CreateView(0, 1, RUNTIME_CLASS(WidthPane), CSize(0, 0), nullptr));  // taken
    EXPECT_FALSE(splitter_.CreateView(1, 0, RUNTIME_CLASS(WidthPane), CSize(0, 0), nullptr));  // no such row
    session_.Pump();
  }
  void TearDown() override {
    // Destroying the host takes the splitter and its panes along while the session still exists to
    // pump what that leaves behind.
    host_.DestroyWindow();
    session_.Pump();
  }
  CRect PaneRect(int col) {
    CRect r;
    splitter_.GetPane(0, col)->GetWindowRect(&r);
    // The window rectangle is in screen coordinates; converted, it can be compared with the
    // layout's own numbers.
    splitter_.ScreenToClient(&r);
    return r;
  }
  // Presses on the splitter at x, moves to x + dx, and releases (or presses Esc).
  void DragBar(int x, int dx, bool escape = false) {
    CPoint from(x, 150), to(x + dx, 150);
    splitter_.ClientToScreen(&from);
    splitter_.ClientToScreen(&to);
    // The pointer is put on the bar before the press, as a real mouse would be.
    InjectMouseMove(from);
    session_.clock().Advance(1000);  // no double click with the press before
    InjectMouseButton(VK_LBUTTON, true, from);
    // The press makes TrackBar run its own loop inside Pump, so the rest of the drag must be
    // queued beforehand and is played from within that loop.
    session_.OnModal([to](HWND) { InjectMouseMove(to); });
    session_.OnModal([to, escape](HWND) {
      if (escape) {
        InjectKey(VK_ESCAPE, true);
        InjectKey(VK_ESCAPE, false);
      }
      // Released after Esc as well, so the button is not still down when the next drag begins.
      InjectMouseButton(VK_LBUTTON, false, to);
    });
    session_.Pump();
  }

  WindowTestSession session_;
  CWnd host_;
  CSplitterWnd splitter_;
};

TEST_F(SplitterTest, DraggingTheBarSharesTheWidthAsTheTableSays) {
  EXPECT_EQ(PaneRect(0), CRect(0, 0, 100, 300));
  EXPECT_EQ(PaneRect(1), CRect(106, 0, 406, 300));
  struct Drag {
    int from, by;
    bool escape;
    CRect left, right;
  };
  // The rows build on each other: each one grabs the bar where the row before left it, three
  // pixels in. The first goes from 100 to 200. The third would reach 200 - 250 = -50 and stops at
  // 0; the fourth stops at 406 - 6 = 400; the last gives 400 - 103 = 297.
  const Drag drags[] = {
      {103, 100, false, CRect(0, 0, 200, 300), CRect(206, 0, 406, 300)},
      {203, 40, true, CRect(0, 0, 200, 300), CRect(206, 0, 406, 300)},   // Esc: nothing changes
      {203, -250, false, CRect(0, 0, 0, 300), CRect(6, 0, 406, 300)},    // past the left edge: collapsed
      {3, 1000, false, CRect(0, 0, 400, 300), CRect(406, 0, 406, 300)},  // past the right edge
      {403, -103, false, CRect(0, 0, 297, 300), CRect(303, 0, 406, 300)},
  };
  for (const Drag &d : drags) {
    // A failure is labelled with the x at which the drag was meant to end.
    SCOPED_TRACE(d.from + d.by);
    DragBar(d.from, d.by, d.escape);
    EXPECT_EQ(PaneRect(0), d.left) << PaneRect(0).right;
    EXPECT_EQ(PaneRect(1), d.right) << PaneRect(1).left;
  }
  int current = 0, least = 0;
  splitter_.GetColumnInfo(0, current, least);
  EXPECT_EQ(current, 297);
  // The permanent map gives the very object CreateView made, and with it the widths it recorded.
  auto *left = dynamic_cast<WidthPane *>(CWnd::FromHandlePermanent(splitter_.GetPane(0, 0)->GetSafeHwnd()));
  ASSERT_NE(left, nullptr);
  // The pane itself was told its final width, not just the splitter's table.
  EXPECT_EQ(left->widths.back(), 297);
}

TEST_F(SplitterTest, AnIdealBelowTheLeastSizeCollapsesTheColumn) {
  // An ideal of -1 lies below even a least size of 0, so the column vanishes and the second pane
  // starts right after the bar, at 6.
  splitter_.SetColumnInfo(0, -1, 0);
  // SetColumnInfo just stores the numbers; the panes move when the layout is recalculated.
  splitter_.RecalcLayout();
  EXPECT_EQ(PaneRect(0).Width(), 0);
  EXPECT_EQ(PaneRect(1), CRect(6, 0, 406, 300));
  // 30 is under the least size of 50: the column collapses to 0 and is not widened to 50.
  splitter_.SetColumnInfo(0, 30, 50);
  splitter_.RecalcLayout();
  EXPECT_EQ(PaneRect(0).Width(), 0);
  // 60 meets the least size, so the column returns at its ideal.
  splitter_.SetColumnInfo(0, 60, 50);
  splitter_.RecalcLayout();
  EXPECT_EQ(PaneRect(0).Width(), 60);
}

// A window with a drawing the tracker moves over.
class Canvas : public CWnd {
 protected:
  void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // The stripe gives the picture two colours, so the comparisons cover restoring more than a
    // plain background.
    RECT all{0, 0, 200, 200}, stripe{0, 90, 200, 110};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // This brush is created here and must be deleted; the stock brush above must not be.
    HBRUSH teal = ::CreateSolidBrush(RGB(0, 128, 128));
    ::FillRect(dc, &stripe, teal);
    ::DeleteObject(teal);
    ::EndPaint(m_hWnd, &ps);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Canvas, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(canvas_.CreateEx(0, AfxDefaultWndClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    // The first paint has to be done before the reference picture is taken.
    session_.Pump();
    before_ = CaptureWindow(canvas_.GetSafeHwnd());
  }
  void TearDown() override {
    canvas_.DestroyWindow();
    session_.Pump();
  }
  // Drivers that move the pointer through the points (client coordinates),
  // look at the window on the way, then release the button (or press Esc).
  void Drive(std::vector<CPoint> path, bool escape = false) {
    for (CPoint p : path) {
      canvas_.ClientToScreen(&p);
      // The point is captured by value, since the step runs long after this loop variable is gone.
      session_.OnModal([this, p](HWND) {
        InjectMouseMove(p);
        sawFrame_ = false;
      });
    }
    CPoint last = path.back();
    canvas_.ClientToScreen(&last);
    // The last step compares before it ends the tracking, because afterwards the frame has been
    // taken off again.
    session_.OnModal([this, last, escape](HWND) {
      // The moving rectangle is on the window now.
      sawFrame_ = !SamePicture(*CaptureWindow(canvas_.GetSafeHwnd()));
      // No press is injected: the tests hand the press point to the tracker directly, so the
      // release alone ends the drag.
      if (escape) InjectKey(VK_ESCAPE, true);
      else InjectMouseButton(VK_LBUTTON, false, last);
    });
  }
  // One differing pixel is enough, so even a single leftover dot of the frame counts as a change.
  bool SamePicture(const Surface &now) {
    for (int y = 0; y < now.height(); ++y)
      for (int x = 0; x < now.width(); ++x)
        if (now.Get(x, y) != before_->Get(x, y)) return false;
    return true;
  }

  WindowTestSession session_;
  Canvas canvas_;
  std::unique_ptr<Surface> before_;
  bool sawFrame_ = false;
};

TEST_F(TrackerTest, HitsAreHandlesTheMiddleOrNothing) {
  CRectTracker tracker(CRect(20, 20, 80, 60), CRectTracker::solidLine | CRectTracker::resizeInside);
  // Corners are 0 to 3 clockwise from the top left, sides 4 to 7 clockwise from the top, 8 is the
  // middle and -1 a miss. The right and bottom edges are exclusive: 79 is still a handle, 80 is
  // outside.
  const struct {
    CPoint at;
    int hit;
  } cases[] = {{{20, 20}, 0}, {{79, 20}, 1}, {{79, 59}, 2}, {{20, 59}, 3}, {{50, 20}, 4}, {{79, 40}, 5},
               {{50, 59}, 6}, {{20, 40}, 7}, {{50, 40}, 8}, {{19, 40}, -1}, {{80, 60}, -1}};
  for (const auto &c : cases) EXPECT_EQ(tracker.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
  // A small rectangle has only its corner handles.
  CRectTracker small(CRect(0, 0, 15, 15), CRectTracker::resizeInside);
  // One bit for each handle, so the four corners are bits 0 to 3.
  EXPECT_EQ(small.GetHandleMask(), 0x0Fu);
  // The point lies at the middle of the top edge, where a larger rectangle would have handle 4.
  EXPECT_EQ(small.HitTest(CPoint(7, 1)), CRectTracker::hitMiddle);
}

TEST_F(TrackerTest, TrackingMovesOrResizesAndLeavesTheWindowAsItWas) {
  struct Case {
    const char *what;
    CPoint press;
    std::vector<CPoint> path;
    bool escape;
    BOOL changed;
    CRect result;
  };
  // The results follow from release minus press. The move is (60, 55) - (50, 40) = (10, 15) on all
  // sides. The corner drag adds (22, 32) to the right and bottom. The left handle goes 128 right,
  // from 20 to 148, past the right edge at 80, so the two edges swap.
  const Case cases[] = {
      {"move", {50, 40}, {{55, 50}, {60, 55}}, false, TRUE, CRect(30, 35, 90, 75)},
      {"resize by the bottom-right handle", {78, 58}, {{100, 90}}, false, TRUE, CRect(20, 20, 102, 92)},
      {"resize through the far edge is normalised", {22, 40}, {{150, 40}}, false, TRUE, CRect(80, 20, 148, 60)},
      {"Esc puts it back", {50, 40}, {{90, 90}}, true, FALSE, CRect(20, 20, 80, 60)},
      {"a press on nothing tracks nothing", {5, 5}, {}, false, FALSE, CRect(20, 20, 80, 60)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new tracker for each case, because a successful drag changes m_rect.
    CRectTracker tracker(CRect(20, 20, 80, 60), CRectTracker::solidLine | CRectTracker::resizeInside);
    // A press that hits nothing starts no loop, so queued steps would be left over for a later
    // case.
    if (!c.path.empty()) Drive(c.path, c.escape);
    EXPECT_EQ(tracker.Track(&canvas_, c.press), c.changed);
    EXPECT_EQ(tracker.m_rect, c.result) << tracker.m_rect.left << "," << tracker.m_rect.top << ","
                                         << tracker.m_rect.right << "," << tracker.m_rect.bottom;
    if (!c.path.empty()) {
      EXPECT_TRUE(sawFrame_);
    }
    EXPECT_TRUE(SamePicture(*CaptureWindow(canvas_.GetSafeHwnd())));
    // Drive presses Esc without letting go, so the key is released here before the next case.
    if (c.escape) InjectKey(VK_ESCAPE, false);
    session_.Pump();
  }
}

TEST_F(TrackerTest, ARubberBandSpansFromThePressToTheRelease) {
  CRectTracker band;
  Drive({{40, 30}});
  EXPECT_TRUE(band.TrackRubberBand(&canvas_, CPoint(10, 10)));
  EXPECT_EQ(band.m_rect, CRect(10, 10, 40, 30));
  // Dragging up and to the left still gives an ordered rectangle: from (10, 10) to (5, 2) becomes
  // 5, 2, 10, 10.
  Drive({{5, 2}});
  EXPECT_TRUE(band.TrackRubberBand(&canvas_, CPoint(10, 10), FALSE));
  EXPECT_EQ(band.m_rect, CRect(5, 2, 10, 10));
  Drive({{10, 10}});  // back where it started: an empty band
  EXPECT_FALSE(band.TrackRubberBand(&canvas_, CPoint(10, 10))) << band.m_rect.left << "," << band.m_rect.top << ","
                                                                << band.m_rect.right << "," << band.m_rect.bottom;
  EXPECT_TRUE(SamePicture(*CaptureWindow(canvas_.GetSafeHwnd())));
}

}  // namespace

// A person's drags on a real X server (see run_under_xvfb.sh): a docked tool
// bar pressed off its buttons under XTest and taken past the frame's edge
// floats there; a tracker rectangle taken past its window's edge lands
// there, and the screen shows the window as it was. The runs use the real
// clock, as the program does: the drags wait for the server's events.
#include <poll.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/mfc/dock_bar.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/rect_tracker.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/tool_bar.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/x11/x11_display.h"

namespace {

class DockingOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: these tests run under run_under_xvfb.sh";
    std::string error;
    display_ = X11Display::Open(nullptr, &error);
    ASSERT_TRUE(display_) << error;
    AttachDisplayBackEnd(display_.get());
    hand_ = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(hand_));
    library_ = LoadLibraryA("VRCFRAME");
    ASSERT_NE(library_, nullptr);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(library_);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(100, WS_OVERLAPPEDWINDOW));
    frame_->MoveWindow(60, 60, 640, 480);
    frame_->EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(bar_.Create(frame_, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    const UINT buttons[] = {2001, ID_SEPARATOR, 2010, 2011};
    ASSERT_TRUE(bar_.SetButtons(buttons, 4));
    bar_.SetSizes(CSize(23, 21), CSize(16, 15));
    ASSERT_TRUE(bar_.LoadBitmap(1000));
    bar_.EnableDocking(CBRS_ALIGN_ANY);
    frame_->DockControlBar(&bar_);
    frame_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    if (frame_) frame_->DestroyWindow();
    Pump([] { return false; }, 0);
    if (previous_) AfxSetResourceHandle(previous_);
    if (hand_) xcb_disconnect(hand_);
    AttachDisplayBackEnd(nullptr);
    display_.reset();
  }

  // The program's loop with the display, until `done` or the time is up.
  bool Pump(const std::function<bool()> &done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      display_->Present();
      if (done()) return true;
      pollfd wait{display_->EventDescriptor(), POLLIN, 0};
      poll(&wait, 1, 10);
      display_->Dispatch();
    } while (std::chrono::steady_clock::now() < end);
    return done();
  }

  void Fake(uint8_t type, uint8_t detail, POINT at = POINT{0, 0}) {
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(hand_)).data;
    xcb_test_fake_input(hand_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? screen->root : XCB_NONE,
                        static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 0);
    std::free(xcb_get_input_focus_reply(hand_, xcb_get_input_focus(hand_), nullptr));
  }

  std::unique_ptr<X11Display> display_;
  xcb_connection_t *hand_ = nullptr;
  HINSTANCE library_ = nullptr, previous_ = nullptr;
  CFrameWnd *frame_ = nullptr;
  CToolBar bar_;
};

TEST_F(DockingOnX, AToolBarDraggedOffItsDockBarFloats) {
  ASSERT_TRUE(Pump([&] { return display_->XWindowOf(frame_->GetSafeHwnd()) != 0; }, 10));
  // The separator is off the buttons; the pointer takes the bar into the
  // middle of the frame and on past its edge, where the grab keeps it.
  CRect separator;
  bar_.GetItemRect(1, &separator);
  CPoint start = separator.CenterPoint();
  bar_.ClientToScreen(&start);
  CRect before;
  bar_.GetWindowRect(&before);
  Fake(XCB_MOTION_NOTIFY, 0, start);
  Fake(XCB_BUTTON_PRESS, 1);
  Fake(XCB_MOTION_NOTIFY, 0, POINT{start.x + 200, start.y + 150});
  Fake(XCB_MOTION_NOTIFY, 0, POINT{start.x + 700, start.y + 300});
  Fake(XCB_BUTTON_RELEASE, 1);
  EXPECT_TRUE(Pump([&] { return bar_.IsFloating() != FALSE; }, 10));
  CWnd *floatingFrame = bar_.GetParent() ? bar_.GetParent()->GetParent() : nullptr;
  ASSERT_NE(floatingFrame, nullptr);
  CRect outer;
  floatingFrame->GetWindowRect(&outer);
  EXPECT_EQ(outer.TopLeft(), CPoint(before.left + 700, before.top + 300));
  // The floating frame is a window of its own on the server.
  EXPECT_TRUE(Pump([&] { return display_->XWindowOf(floatingFrame->GetSafeHwnd()) != 0; }, 10));
}

// A window with a white ground and a teal stripe, for the tracker's frame
// to be drawn over.
class TrackerCanvas : public CWnd {
 protected:
  void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT all{0, 0, 200, 200}, stripe{0, 90, 200, 110};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HBRUSH teal = ::CreateSolidBrush(RGB(0, 128, 128));
    ::FillRect(dc, &stripe, teal);
    ::DeleteObject(teal);
    ::EndPaint(m_hWnd, &ps);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TrackerCanvas, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(DockingOnX, ATrackerDraggedPastItsWindowLandsThereAndLeavesTheScreenAsItWas) {
  TrackerCanvas canvas;
  ASSERT_TRUE(canvas.CreateEx(0, AfxDefaultWndClass(), "", WS_POPUP | WS_VISIBLE, 760, 100, 200, 200, nullptr,
                              nullptr));
  // What the server shows of the canvas, against its own pixels.
  auto shownAsDrawn = [&] {
    const xcb_window_t window = display_->XWindowOf(canvas.GetSafeHwnd());
    if (!window) return false;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        hand_, xcb_get_image(hand_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 200, 200, ~0u), nullptr);
    bool same = image && xcb_get_image_data_length(image) == 200 * 200 * 4;
    std::unique_ptr<Surface> own = CaptureWindow(canvas.GetSafeHwnd());
    const uint32_t *pixels = same ? reinterpret_cast<const uint32_t *>(xcb_get_image_data(image)) : nullptr;
    for (int y = 0; same && y < 200; ++y)
      for (int x = 0; same && x < 200; ++x) same = (pixels[y * 200 + x] & 0xFFFFFF) == own->Get(x, y);
    std::free(image);
    return same;
  };
  ASSERT_TRUE(Pump(shownAsDrawn, 10));
  const std::unique_ptr<Surface> before = CaptureWindow(canvas.GetSafeHwnd());
  CPoint press(50, 40), release(90, 240);  // below the window's bottom edge
  canvas.ClientToScreen(&press);
  canvas.ClientToScreen(&release);
  Fake(XCB_MOTION_NOTIFY, 0, press);
  Fake(XCB_BUTTON_PRESS, 1);
  Fake(XCB_MOTION_NOTIFY, 0, CPoint((press.x + release.x) / 2, (press.y + release.y) / 2));
  Fake(XCB_MOTION_NOTIFY, 0, release);
  Fake(XCB_BUTTON_RELEASE, 1);
  CRectTracker tracker(CRect(20, 20, 80, 60), CRectTracker::solidLine | CRectTracker::resizeInside);
  EXPECT_TRUE(tracker.Track(&canvas, CPoint(50, 40)));
  EXPECT_EQ(tracker.m_rect, CRect(60, 220, 120, 260))
      << tracker.m_rect.left << "," << tracker.m_rect.top << "," << tracker.m_rect.right << "," << tracker.m_rect.bottom;
  EXPECT_TRUE(Pump(shownAsDrawn, 10));
  const std::unique_ptr<Surface> after = CaptureWindow(canvas.GetSafeHwnd());
  bool unchanged = true;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) unchanged = unchanged && after->Get(x, y) == before->Get(x, y);
  EXPECT_TRUE(unchanged) << "the tracker's frame was erased";
  canvas.DestroyWindow();
}

}  // namespace

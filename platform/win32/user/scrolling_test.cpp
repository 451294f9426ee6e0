// Scrolling: the pixels move by exactly the amount asked, and exactly the
// uncovered band becomes the update region.
#include "platform/win32/user/scrolling.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"

namespace {

// Scrolls pictures whose colour at each point encodes that point's coordinates, so a moved pixel
// tells where it came from. The window tests open a session, create a Striped window and pump once
// so that WM_PAINT fills it; after the scroll, a second pump lets the same handler repaint what is
// invalid. The DC test needs no window and paints a small memory bitmap directly. Rectangles are
// compared as tuples because RECT has no equality operator.
auto ScrollingBox(const RECT &r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }

// Each pixel's colour says where it was painted.
COLORREF Painted(int x, int y) { return RGB(x * 2, y * 2, 77); }

// A 100 x 100 window whose WM_PAINT paints every pixel with Painted.
class Striped {
 public:
  Striped() {
    recorder.SetHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Only the invalid rectangle is painted, so the pixels outside it after a scroll are the
      // ones that were moved, not fresh ones.
      for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
        for (int x = ps.rcPaint.left; x < ps.rcPaint.right; ++x) SetPixel(dc, x, y, Painted(x, y));
      EndPaint(hwnd, &ps);
      return 0;
    });
    // Sides of 100 keep the colours distinct: the largest coordinate, 99, doubles to 198 and still
    // fits in a colour byte.
    hwnd = CreateWindowExA(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
  }
  ~Striped() { DestroyWindow(hwnd); }
  COLORREF At(int x, int y) {
    std::unique_ptr<Surface> picture = CaptureWindow(hwnd);
    return ColorOfPixel(picture->Get(x, y));
  }

  // Member order matters: the recorder and the class exist before the constructor body creates the
  // window, and the destructor body destroys the window before either of them goes.
  MessageRecorder recorder;
  TestWindowClass cls{"Striped", MessageRecorder::Procedure};
  HWND hwnd;
};

TEST(ScrollWindowEx, MovesThePixelsAndInvalidatesExactlyTheUncoveredBand) {
  struct Case {
    int dx, dy;
    RECT scroll;  // {0, 0, 0, 0}: the whole client area
    RECT band;
  } cases[] = {
      {0, 10, {}, {0, 0, 100, 10}},
      {0, -10, {}, {0, 90, 100, 100}},
      {10, 0, {}, {0, 0, 10, 100}},
      {0, 10, {0, 0, 100, 50}, {0, 0, 100, 10}},  // pixels leaving the scroll rectangle are lost
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "by " << c.dx << ", " << c.dy);
    WindowTestSession session;
    Striped window;
    session.Pump();
    const bool whole = c.scroll.right == 0;
    // ScrollWindowEx fills an existing region and does not create one, so an empty region is made
    // first.
    HRGN band = CreateRectRgn(0, 0, 0, 0);
    RECT bandBox;
    EXPECT_EQ(ScrollWindowEx(window.hwnd, c.dx, c.dy, whole ? nullptr : &c.scroll, nullptr, band, &bandBox,
                             SW_INVALIDATE),
              SIMPLEREGION);
    EXPECT_EQ(ScrollingBox(bandBox), ScrollingBox(c.band));
    HRGN expected = CreateRectRgnIndirect(&c.band);
    EXPECT_TRUE(EqualRgn(band, expected));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(window.hwnd, update, FALSE), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(update, expected)) << "exactly the band is invalid";
    // Read before the second pump, so these colours come from the move alone. Points in the band
    // are skipped because their content is not settled until the repaint.
    for (POINT p : {POINT{50, 50}, POINT{20, 45}, POINT{95, 95}, POINT{10, 10}}) {
      const RECT area = whole ? RECT{0, 0, 100, 100} : c.scroll;
      const bool inBand = p.x >= c.band.left && p.x < c.band.right && p.y >= c.band.top && p.y < c.band.bottom;
      const bool inArea = p.x >= area.left && p.x < area.right && p.y >= area.top && p.y < area.bottom;
      if (inBand) continue;
      // By (0, 10) over the whole area, (50, 50) must show Painted(50, 40). In the last case the
      // scroll rectangle ends at y = 50, so the same point lies outside it and keeps Painted(50,
      // 50).
      COLORREF want = inArea ? Painted(p.x - c.dx, p.y - c.dy) : Painted(p.x, p.y);
      EXPECT_EQ(window.At(p.x, p.y), want) << "at " << p.x << ", " << p.y;
    }
    session.Pump();
    EXPECT_FALSE(GetUpdateRect(window.hwnd, nullptr, FALSE));
    EXPECT_EQ(window.At(5, c.band.top), Painted(5, c.band.top)) << "the band repainted";
    for (HRGN r : {band, expected, update}) DeleteObject(r);
  }
}

TEST(ScrollWindowEx, APendingUpdateRegionMovesWithThePixels) {
  WindowTestSession session;
  Striped window;
  session.Pump();
  RECT owed{20, 20, 30, 30};
  InvalidateRect(window.hwnd, &owed, FALSE);
  ScrollWindowEx(window.hwnd, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(window.hwnd, update, FALSE);
  HRGN expected = CreateRectRgn(0, 0, 100, 10);
  HRGN moved = CreateRectRgn(20, 30, 30, 40);
  // The band and the moved rectangle do not touch, so both must be present, and the old place at y
  // 20 to 30 must be gone: its new pixels came from valid rows 10 to 20.
  CombineRgn(expected, expected, moved, RGN_OR);
  EXPECT_TRUE(EqualRgn(update, expected));
  session.Pump();
  for (HRGN r : {update, expected, moved}) DeleteObject(r);
}

TEST(ScrollDC, MovesTheDCsPixelsAndReportsTheBand) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, Painted(x, y));
  RECT all{0, 0, 8, 8}, band;
  ASSERT_TRUE(ScrollDC(dc, -2, 0, &all, nullptr, nullptr, &band));
  // Moving left by 2 leaves columns 6 and 7 uncovered; column 5 is the last to receive a pixel,
  // from column 7.
  EXPECT_EQ(ScrollingBox(band), std::make_tuple(6L, 0L, 8L, 8L));
  EXPECT_EQ(GetPixel(dc, 0, 3), Painted(2, 3));
  EXPECT_EQ(GetPixel(dc, 5, 7), Painted(7, 7));
  // The bitmap is deselected first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
}

}  // namespace

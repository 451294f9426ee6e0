// The classic frame: client areas and hit-test answers from the styles, the
// frame's picture, and DefWindowProcA's tracking of presses on the caption,
// the sizing frame, the caption buttons and the scroll bars.
#include "platform/win32/user/non_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "platform/win32/user/input.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// Checks the frame by creating real windows and comparing client areas, hit codes, pixels and sent
// messages with values worked out by hand. The drag and press tests inject a gesture up to its
// release and then pump, because the tracking loops run inside the handling of the press and take
// the rest from the queue. Expected coordinates rest on the fixed metrics, so a changed metric
// shows up here as many shifted numbers. Injected points are screen coordinates, while layouts and
// captured pictures use window coordinates.
auto Box(const RECT &r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }

// The rectangle is given by its corners and turned into position and size. No menu is passed, so
// these windows have no menu bar row.
HWND NonClientCreate(LPCSTR cls, DWORD style, DWORD exStyle, RECT r, LPCSTR text = "") {
  return CreateWindowExA(exStyle, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, nullptr, nullptr);
}

// The question goes through the window procedure instead of calling DefaultNcHitTest, so the
// message's routing and the packing of the point are tested too.
LRESULT HitAt(HWND hwnd, int x, int y) {  // window coordinates
  RECT w;
  GetWindowRect(hwnd, &w);
  return SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(w.left + x, w.top + y));
}

TEST(NonClient, ClientAreasAndHitTestsFollowTheStyles) {
  WindowTestSession session;
  TestWindowClass cls("NcPlain", DefWindowProcA);
  struct Probe {
    int x, y;
    LRESULT hit;
  };
  // The client rectangles follow from the metrics: a sizing frame of 4 and a caption of 18 give
  // {4, 22, 196, 146}, the fixed frame of 3 gives {3, 21, 197, 147}, and a client edge of 2 with
  // bars of 16 gives {2, 2, 182, 132}. Right and bottom edges are exclusive, which is why (199,
  // 149) is still client in the frameless window and (200, 10) is nowhere.
  struct Case {
    const char *what;
    DWORD style, exStyle;
    RECT client;  // in window coordinates, for a 200 x 150 window
    std::vector<Probe> probes;
  } cases[] = {
      {"no frame", WS_POPUP, 0, {0, 0, 200, 150}, {{0, 0, HTCLIENT}, {199, 149, HTCLIENT}, {200, 10, HTNOWHERE}}},
      {"border", WS_POPUP | WS_BORDER, 0, {1, 1, 199, 149}, {{0, 5, HTBORDER}, {1, 1, HTCLIENT}}},
      {"sizing frame and caption with buttons", WS_OVERLAPPEDWINDOW, 0, {4, 22, 196, 146},
       {{2, 75, HTLEFT},
        {197, 75, HTRIGHT},
        {100, 1, HTTOP},
        {100, 148, HTBOTTOM},
        {1, 1, HTTOPLEFT},
        {10, 2, HTTOPLEFT},
        {198, 148, HTBOTTOMRIGHT},
        {50, 10, HTCAPTION},
        {185, 12, HTCLOSE},
        {169, 12, HTMAXBUTTON},
        {153, 12, HTMINBUTTON},
        {100, 100, HTCLIENT}}},
      {"fixed frame, caption, close only", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {3, 21, 197, 147},
       {{1, 75, HTBORDER}, {150, 12, HTCAPTION}, {186, 12, HTCLOSE}}},
      {"scroll bars inside a client edge", WS_POPUP | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, {2, 2, 182, 132},
       {{1, 1, HTBORDER}, {190, 50, HTVSCROLL}, {50, 140, HTHSCROLL}, {190, 140, HTNOWHERE}, {181, 131, HTCLIENT}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = NonClientCreate(cls.name(), c.style, c.exStyle, {100, 100, 300, 250});
    RECT client;
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // GetClientRect starts at 0, 0, so the client's place in the window comes from its screen
    // origin less the window's corner at 100, 100.
    EXPECT_EQ(std::make_tuple(origin.x - 100, origin.y - 100, origin.x - 100 + client.right, origin.y - 100 + client.bottom),
              Box(c.client));
    for (const Probe &p : c.probes) EXPECT_EQ(HitAt(w, p.x, p.y), p.hit) << "at " << p.x << ", " << p.y;
    DestroyWindow(w);
  }
}

TEST(NonClient, TheClassicFrameLooksAsPinned) {
  WindowTestSession session;
  TestWindowClass cls("NcPicture", DefWindowProcA);
  HWND w = NonClientCreate(cls.name(), WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE,
                  {50, 50, 250, 190}, "Velmora");
  // Set before the pump, so that the first painting already uses it. A system colour given as a
  // class brush is its index plus one.
  SetClassLongPtrA(w, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1);
  // Position 30 of at most 99 - 25 + 1 = 75 puts the thumb clear of both arrows, so the picture
  // shows track on either side of it.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 25, 30, 0};
  SetScrollInfo(w, SB_VERT, &info, TRUE);
  session.Pump();
  std::unique_ptr<Surface> picture = CaptureWindow(w);
  ExpectGolden(*picture, "platform/win32/user/testdata/classic_frame.png", {48, 0.005});
  DestroyWindow(w);
}

// What a bar sends for a press, in order, while the program answers the
// thumb's final position with SetScrollPos as programs do.
TEST(ScrollBar, PressesSendTheirRequestsAndEndWithEndScroll) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("NcScroll", MessageRecorder::Procedure);
  recorder.SetHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION) SetScrollPos(hwnd, SB_VERT, HIWORD(wParam), TRUE);
    return std::nullopt;
  });
  // The height of 216 leaves a track of 184 between two arrows of 16, and the width of 100 puts
  // the bar at x 84 to 100.
  HWND w = NonClientCreate(cls.name(), WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, {0, 0, 100, 216});
  session.Pump();
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 100, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &info, TRUE);
  // The bar: arrows 16 high at 0 and 200, the track between, a thumb of
  // 184 x 20 / 101 = 36 pixels at the top.
  ScrollBarParts parts = LayOutScrollBar(w, SB_VERT);
  EXPECT_EQ(Box(parts.thumb), std::make_tuple(84L, 16L, 100L, 52L));
  using Requests = std::vector<std::pair<int, int>>;
  // The position travels in the high word as 16 bits; the cast to SHORT would show a negative one
  // as negative.
  auto requests = [&] {
    Requests got;
    for (const MessageRecorder::Entry &e : recorder.entries())
      if (e.message == WM_VSCROLL) got.emplace_back(LOWORD(e.wParam), static_cast<SHORT>(HIWORD(e.wParam)));
    return got;
  };
  // Everything up to the release is queued before the pump. The release goes to the last move's
  // point, or to the press point when there are no moves.
  auto press = [&](POINT at, std::vector<POINT> moves) {
    recorder.Clear();
    InjectMouseButton(VK_LBUTTON, true, at);
    for (POINT p : moves) InjectMouseMove(p);
    InjectMouseButton(VK_LBUTTON, false, moves.empty() ? at : moves.back());
    session.Pump();
  };
  // y 208 lies in the lower arrow, which covers 200 to 216.
  press({92, 208}, {});
  EXPECT_EQ(requests(), (Requests{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
  // y 150 is below the thumb's end at 52 and above the arrow at 200, so it pages. The handler
  // answers no request but SB_THUMBPOSITION, so the position stays 0 and the thumb is still at the
  // top for the drag that follows.
  press({92, 150}, {});
  EXPECT_EQ(requests(), (Requests{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));

  // The thumb dragged down 74 pixels of its 148-pixel run (the input queue
  // merges consecutive moves, so the drag's moves arrive as one).
  press({92, 30}, {{92, 67}, {92, 104}});
  // Half of the run is half of the highest position: 100 - 20 + 1 = 81, times 74 / 148, is 40.5,
  // which rounds to 41.
  EXPECT_EQ(requests(), (Requests{{SB_THUMBTRACK, 41}, {SB_THUMBPOSITION, 41}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 41);
  // A capture left behind would send later mouse input to this window.
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(w);
}

TEST(ScrollBar, SetScrollInfoKeepsPageAndPositionInRangeAndShowsTheBarWhenItScrolls) {
  WindowTestSession session;
  TestWindowClass cls("NcScrollInfo", DefWindowProcA);
  HWND w = NonClientCreate(cls.name(), WS_POPUP | WS_VISIBLE, 0, {0, 0, 100, 100});
  // The rows run in order on one window, and each sets only the fields its mask names, so the
  // expected values build on the row before. The second row keeps range 0 to 50 and page 10 from
  // the first. Adding or moving a row changes what the later ones must expect.
  struct Case {
    SCROLLINFO set;
    int min, max;
    UINT page;
    int pos;
    bool shown;
  } cases[] = {
      {{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 50, 10, 45, 0}, 0, 50, 10, 41, true},
      {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, -5, 0}, 0, 50, 10, 0, true},
      {{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 80, 0, 0}, 0, 50, 51, 0, false},
      {{sizeof(SCROLLINFO), SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 60, 0, 0}, 0, 50, 51, 0, false},
      {{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 10, 20, 0, 0, 0}, 10, 20, 0, 10, true},
      {{sizeof(SCROLLINFO), SIF_RANGE | SIF_DISABLENOSCROLL, 5, 5, 0, 0, 0}, 5, 5, 0, 5, true},
  };
  // The highest position is max - page + 1, so 45 becomes 50 - 10 + 1 = 41, and -5 becomes the
  // minimum. A page of 80 is cut to the 51 units of the range; everything then fits and the bar
  // goes. SIF_DISABLENOSCROLL does not bring the hidden bar back in the fourth row, but in the
  // last it keeps the shown one although 5 to 5 leaves nothing to scroll.
  for (const Case &c : cases) {
    SetScrollInfo(w, SB_HORZ, &c.set, TRUE);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &got));
    EXPECT_EQ(std::make_tuple(got.nMin, got.nMax, got.nPage, got.nPos), std::make_tuple(c.min, c.max, c.page, c.pos));
    EXPECT_EQ((GetWindowLongPtrA(w, GWL_STYLE) & WS_HSCROLL) != 0, c.shown);
  }
  // This relies on the last row leaving the bar shown; with it hidden the client area would be the
  // full 100 high.
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.bottom, 100 - 16) << "the shown bar took its room from the client area";
  // SB_CTL names a scroll bar control, not one of the window's own bars, and is expected to fail
  // with its own error.
  EXPECT_FALSE(GetScrollInfo(w, SB_CTL, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  DestroyWindow(w);
}

TEST(ScrollBar, TheTrackIsACheckerboardOfFaceAndHighlight) {
  WindowTestSession session;
  TestWindowClass cls("NcScrollTrack", DefWindowProcA);
  HWND w = NonClientCreate(cls.name(), WS_POPUP | WS_VISIBLE, 0, {0, 0, 100, 200});
  // With a page of 10 in 101 units at position 0, the thumb is short and sits at the top, well
  // above the sampled row 150. The lower arrow starts at 184, below that row.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &info, TRUE);
  session.Pump();
  auto picture = CaptureWindow(w);
  // Below the thumb, two neighbouring pixels of the track.
  const uint32_t a = picture->Get(92, 150), b = picture->Get(93, 150);
  EXPECT_NE(a, b);
  // Either colour may come first: the test fixes the alternation, not the pattern's starting
  // point.
  EXPECT_TRUE((a == 0xFFFFFFu && b == 0xC0C0C0u) || (a == 0xC0C0C0u && b == 0xFFFFFFu)) << std::hex << a << " " << b;
  DestroyWindow(w);
}

TEST(NonClient, TheCaptionIconOpensTheSystemMenuAndAMaximisedWindowShowsTheRestoreGlyph) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("NcSysMenu", MessageRecorder::Procedure);
  HWND w = NonClientCreate(cls.name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 400, 300});
  HWND dialogLike = NonClientCreate(cls.name(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_DLGMODALFRAME,
                           {500, 100, 700, 200});
  const NonClientLayout layout = LayOutNonClient(w);
  ASSERT_FALSE(IsRectEmpty(&layout.sysMenuIcon));
  const NonClientLayout dialogLayout = LayOutNonClient(dialogLike);
  EXPECT_TRUE(IsRectEmpty(&dialogLayout.sysMenuIcon));  // dialog frames have no icon
  // Window coordinates plus the window's corner at 100, 100 give the screen point WM_NCHITTEST
  // expects; the extra 4 pixels lie within the icon.
  const POINT icon{100 + layout.sysMenuIcon.left + 4, 100 + layout.sysMenuIcon.top + 4};
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(icon.x, icon.y)), HTSYSMENU);
  // A click there opens the system menu, as Alt+Space does.
  HWND opened = nullptr;
  char name[16] = "";
  // The menu runs its own loop inside the click, so the Esc that closes it has to be injected from
  // this callback. The class name is read here too, while the popup exists.
  session.OnModal([&](HWND popup) {
    opened = popup;
    GetClassNameA(popup, name, sizeof name);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  });
  // Click is given client coordinates, so the client origin is taken off. The icon lies above the
  // client area, and y comes out negative.
  session.Click(w, POINT{layout.sysMenuIcon.left - layout.client.left + 4, layout.sysMenuIcon.top - layout.client.top + 4});
  ASSERT_NE(opened, nullptr);
  // "#32768" is the class name Windows gives to menu windows.
  EXPECT_STREQ(name, "#32768");

  // Maximised, the middle button shows the restore glyph instead.
  auto maxButton = [&] {
    // Pumping first lets pending paints finish. The layout is taken anew on each call, as
    // maximising changes the window's width and with it the button's place.
    session.Pump();
    const NonClientLayout now = LayOutNonClient(w);
    std::unique_ptr<Surface> picture = CaptureWindow(w);
    std::vector<uint32_t> pixels;
    for (int y = now.maxButton.top; y < now.maxButton.bottom; ++y)
      for (int x = now.maxButton.left; x < now.maxButton.right; ++x) pixels.push_back(picture->Get(x, y));
    return pixels;
  };
  const std::vector<uint32_t> restored = maxButton();
  ShowWindow(w, SW_SHOWMAXIMIZED);
  const std::vector<uint32_t> maximised = maxButton();
  EXPECT_NE(restored, maximised);
  ShowWindow(w, SW_RESTORE);
  // The exact match after restoring shows that the difference came from the maximised state and
  // not from repainting.
  EXPECT_EQ(maxButton(), restored);
  DestroyWindow(dialogLike);
  DestroyWindow(w);
}

TEST(NonClient, DraggingTheCaptionMovesAndTheFrameSizes) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("NcDrag", MessageRecorder::Procedure);
  HWND w = NonClientCreate(cls.name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 300, 250});
  session.Pump();
  recorder.Clear();
  // The point is (50, 10) in the window, on the caption clear of the icon and the buttons.
  InjectMouseButton(VK_LBUTTON, true, {150, 110});
  InjectMouseMove({170, 120});
  InjectMouseMove({180, 140});
  InjectMouseButton(VK_LBUTTON, false, {180, 140});
  session.Pump();
  RECT r;
  GetWindowRect(w, &r);
  // From (150, 110) to (180, 140) the pointer goes 30 right and 30 down, and the whole rectangle
  // shifts by that with its size unchanged.
  EXPECT_EQ(Box(r), std::make_tuple(130L, 130L, 330L, 280L));
  std::vector<UINT> loop;
  for (const auto &[hwnd, message] : recorder.Messages())
    if (message == WM_ENTERSIZEMOVE || message == WM_MOVING || message == WM_EXITSIZEMOVE || message == WM_SYSCOMMAND)
      loop.push_back(message);
  EXPECT_EQ(loop, (std::vector<UINT>{WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE}))
      << "the two moves were merged on the way in";

  // The bottom right corner, dragged inwards past the smallest size.
  InjectMouseButton(VK_LBUTTON, true, {328, 278});
  InjectMouseMove({100, 100});
  InjectMouseButton(VK_LBUTTON, false, {100, 100});
  session.Pump();
  GetWindowRect(w, &r);
  // The drag asks for a right edge of 330 - 228 = 102, left of the window itself; the clamp gives
  // 130 + 112 = 242 instead. The bottom likewise stops at 130 + 27 = 157, while the top left
  // corner stays put.
  EXPECT_EQ(Box(r), std::make_tuple(130L, 130L, 130L + 112, 130L + 27)) << "SM_CXMINTRACK x SM_CYMINTRACK";

  // Esc during a drag puts the window back.
  InjectMouseButton(VK_LBUTTON, true, {150, 140});
  InjectMouseMove({400, 400});
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  InjectMouseButton(VK_LBUTTON, false, {400, 400});
  session.Pump();
  GetWindowRect(w, &r);
  EXPECT_EQ(Box(r), std::make_tuple(130L, 130L, 130L + 112, 130L + 27));
  DestroyWindow(w);
}

TEST(NonClient, TheCloseButtonClosesOnlyWhenReleasedOverIt) {
  WindowTestSession session;
  TestWindowClass cls("NcClose", DefWindowProcA);
  HWND w = NonClientCreate(cls.name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 300, 250});
  session.Pump();
  // The point is (185, 12) in the window, on the close button as in the hit-test cases above.
  InjectMouseButton(VK_LBUTTON, true, {285, 112});
  InjectMouseMove({200, 200});
  // The release lands in the client area, so the second hit test is not HTCLOSE and no command is
  // sent.
  InjectMouseButton(VK_LBUTTON, false, {200, 200});
  session.Pump();
  EXPECT_TRUE(IsWindow(w)) << "released elsewhere";
  InjectMouseButton(VK_LBUTTON, true, {285, 112});
  InjectMouseButton(VK_LBUTTON, false, {285, 112});
  session.Pump();
  // DefWindowProcA answers WM_CLOSE by destroying the window, so this test needs no DestroyWindow
  // of its own.
  EXPECT_FALSE(IsWindow(w)) << "WM_SYSCOMMAND SC_CLOSE, WM_CLOSE, DestroyWindow";
}

}  // namespace

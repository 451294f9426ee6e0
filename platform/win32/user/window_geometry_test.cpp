// Rectangles, z-order and show states: SetWindowPos requests against a small
// tree of top-level windows (one owned, one topmost) with the resulting
// order and message trace, children's order, show states and placement.
#include "platform/win32/user/window_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_procedure.h"

// Compares the four edges. It stands outside the unnamed namespace, in RECT's own global one, so
// that argument-dependent lookup finds it from inside GoogleTest's comparison templates.
bool operator==(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

// Fixes both members as LONG, so that integer literals give the same pair type as std::make_pair
// over the members of a POINT.
std::pair<LONG, LONG> WindowGeometryPair(LONG x, LONG y) { return {x, y}; }

using Trace = std::vector<std::pair<HWND, UINT>>;

// Takes edges and passes on a position and a size: {10, 20, 110, 70} becomes x 10, y 20, width
// 100, height 50. With WS_CHILD the parent argument is the parent; with WS_POPUP it is the owner.
HWND WindowGeometryCreate(LPCSTR cls, DWORD style, HWND parent = nullptr, DWORD exStyle = 0, RECT r = {0, 0, 100, 100}) {
  return CreateWindowExA(exStyle, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, nullptr);
}

// The top-level windows, or a window's children, top first.
std::vector<HWND> Order(HWND parent = nullptr) {
  // Starts at the topmost sibling and steps down through GW_HWNDNEXT until there is no next
  // window. A null parent walks the top-level windows, and a parent without children gives an
  // empty vector.
  std::vector<HWND> order;
  for (HWND h = GetTopWindow(parent); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
  return order;
}

// The result is in screen coordinates for child windows too, so tests that expect parent-relative
// numbers place the parent's client area at the screen origin.
RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Builds five top-level windows, then sends one SetWindowPos request per table row and compares
// the whole z-order and the exact message trace after it. The final rectangles and style bits are
// checked once the table is through.
TEST(WindowGeometry, SetWindowPosKeepsBandsAndOwnersAndTracesItsMessages) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraZOrder", MessageRecorder::Procedure);
  HWND w1 = WindowGeometryCreate(cls.name(), WS_OVERLAPPED);
  HWND w2 = WindowGeometryCreate(cls.name(), WS_OVERLAPPED);
  HWND w3 = WindowGeometryCreate(cls.name(), WS_OVERLAPPED);
  // As a popup created with w1 in the parent argument, this window is owned by w1 and must stay
  // above it in the rows below.
  HWND owned = WindowGeometryCreate(cls.name(), WS_POPUP, w1);
  HWND topmost = WindowGeometryCreate(cls.name(), WS_POPUP, nullptr, WS_EX_TOPMOST);
  ASSERT_EQ(Order(), (std::vector<HWND>{topmost, owned, w3, w2, w1})) << "new windows go to the top of their band";
  // A handler may change the request: w3 never goes left of 50.
  recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_WINDOWPOSCHANGING && hwnd == w3) {
      auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
      // With SWP_NOMOVE the x in the request has no meaning, so it is left alone. The z-order rows
      // for w3 pass x = 0 in just that way.
      if (!(pos->flags & SWP_NOMOVE) && pos->x < 50) pos->x = 50;
    }
    return std::nullopt;
  });

  // Position, size and activation are all left out, so the rows that use these flags can give an
  // empty rectangle.
  constexpr UINT kOnlyZ = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // The rows run in sequence on the same windows, so each starts from the order the row before it
  // left: the first turns {topmost, owned, w3, w2, w1} into {topmost, owned, w1, w3, w2}. Adding,
  // removing or swapping a row shifts the expectations of those after it.
  struct Case {
    const char *what;
    HWND hwnd;
    // Either a window to be placed directly below, or one of the HWND_ constants. It is ignored in
    // the rows that pass SWP_NOZORDER.
    HWND after;
    // Given as edges; the loop turns it into the position and size that SetWindowPos takes.
    RECT r;
    UINT flags;
    std::vector<HWND> order;
    // The complete expected list, so an extra message fails the row as much as a lacking one.
    Trace trace;
  } cases[] = {
      {"to the top: its owned window comes along above it", w1, HWND_TOP, {}, kOnlyZ,
       {topmost, owned, w1, w3, w2}, {{w1, WM_WINDOWPOSCHANGING}, {w1, WM_WINDOWPOSCHANGED}}},
      {"already there: asked, but nothing changes", w2, w3, {}, kOnlyZ,
       {topmost, owned, w1, w3, w2}, {{w2, WM_WINDOWPOSCHANGING}}},
      {"into the topmost band", w2, HWND_TOPMOST, {}, kOnlyZ,
       {w2, topmost, owned, w1, w3}, {{w2, WM_WINDOWPOSCHANGING}, {w2, WM_WINDOWPOSCHANGED}}},
      {"after a topmost window: stays in its own band", w3, topmost, {}, kOnlyZ,
       {w2, topmost, w3, owned, w1}, {{w3, WM_WINDOWPOSCHANGING}, {w3, WM_WINDOWPOSCHANGED}}},
      {"an owned window sent to the bottom stays above its owner", owned, HWND_BOTTOM, {}, kOnlyZ,
       {w2, topmost, w3, owned, w1}, {{owned, WM_WINDOWPOSCHANGING}, {owned, WM_WINDOWPOSCHANGED}}},
      {"out of the topmost band", w2, HWND_NOTOPMOST, {}, kOnlyZ,
       {topmost, w2, w3, owned, w1}, {{w2, WM_WINDOWPOSCHANGING}, {w2, WM_WINDOWPOSCHANGED}}},
      {"to the bottom", topmost, HWND_BOTTOM, {}, kOnlyZ,
       {w2, w3, owned, w1, topmost}, {{topmost, WM_WINDOWPOSCHANGING}, {topmost, WM_WINDOWPOSCHANGED}}},
      {"moved and sized without a z-order change", w1, HWND_TOP, {10, 20, 310, 220},
       SWP_NOZORDER | SWP_NOACTIVATE,
       {w2, w3, owned, w1, topmost},
       {{w1, WM_WINDOWPOSCHANGING},
        {w1, WM_NCCALCSIZE},
        {w1, WM_WINDOWPOSCHANGED},
        {w1, WM_MOVE},
        {w1, WM_SIZE}}},
      {"moved only: no WM_NCCALCSIZE and no WM_SIZE", w1, HWND_TOP, {30, 20, 330, 220},
       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE,
       {w2, w3, owned, w1, topmost},
       {{w1, WM_WINDOWPOSCHANGING}, {w1, WM_WINDOWPOSCHANGED}, {w1, WM_MOVE}}},
      {"the handler's change holds", w3, HWND_TOP, {5, 5, 105, 105}, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE,
       {w2, w3, owned, w1, topmost},
       {{w3, WM_WINDOWPOSCHANGING}, {w3, WM_WINDOWPOSCHANGED}, {w3, WM_MOVE}}},
  };
  for (const Case &c : cases) {
    // Drops the messages of window creation and of earlier rows, so that the trace holds this
    // request alone.
    recorder.Clear();
    EXPECT_TRUE(SetWindowPos(c.hwnd, c.after, c.r.left, c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top,
                             c.flags))
        << c.what;
    EXPECT_EQ(Order(), c.order) << c.what;
    EXPECT_EQ(recorder.Messages(), c.trace) << c.what;
  }
  // The sizing row made w1 300 by 200 at (10, 20). The row after it moved it to (30, 20) with
  // SWP_NOSIZE, which gives right 30 + 300 and bottom 20 + 200.
  EXPECT_EQ(WindowRect(w1), (RECT{30, 20, 330, 220}));
  // The request asked for x = 5 and the handler raised it to 50. The width of 100 from creation is
  // kept, so the right edge is 150.
  EXPECT_EQ(WindowRect(w3), (RECT{50, 5, 150, 105}));
  // The extended style must follow the band: w2 entered the topmost band and left it again through
  // HWND_NOTOPMOST.
  EXPECT_FALSE(GetWindowLongPtrA(w2, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongPtrA(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST) << "HWND_BOTTOM leaves the band";
  // The insert-after window here is a child of w2, while w1 is a top-level window, so the two do
  // not share a sibling list.
  EXPECT_FALSE(SetWindowPos(w1, WindowGeometryCreate(cls.name(), WS_CHILD, w2), 0, 0, 0, 0, kOnlyZ))
      << "insert-after must be a sibling";
  EXPECT_EQ(GetActiveWindow(), nullptr) << "SWP_NOACTIVATE throughout";
  // The owned popup is not listed because destroying its owner w1 destroys it as well.
  for (HWND h : {w1, w2, w3, topmost}) DestroyWindow(h);
}

// Children start in the opposite order from top-level windows: a new child goes below its
// siblings. The moves then run one after another on the same three children.
TEST(WindowGeometry, ChildrenKeepCreationOrderUntilMoved) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraChildOrder", MessageRecorder::Procedure);
  HWND parent = WindowGeometryCreate(cls.name(), WS_OVERLAPPED);
  HWND c1 = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  HWND c2 = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  HWND c3 = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  EXPECT_EQ(Order(parent), (std::vector<HWND>{c1, c2, c3})) << "the first made is on top, as dialog controls are";
  // SWP_NOACTIVATE is left out of the moves in this test, so the check for no active window at the
  // end also covers requests that would allow activation.
  SetWindowPos(c3, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(Order(parent), (std::vector<HWND>{c3, c1, c2}));
  // Insert-after means directly below the named window: c3 leaves the top of {c3, c1, c2} and
  // lands under c2.
  SetWindowPos(c3, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(Order(parent), (std::vector<HWND>{c1, c2, c3}));
  SetWindowPos(c1, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(GetWindowLongPtrA(c1, GWL_EXSTYLE) & WS_EX_TOPMOST) << "children have no topmost band";
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a child is never activated";
  DestroyWindow(parent);
}

// Nests three windows and checks that positions add up along the chain. The expected numbers
// contain no frame widths, so each client area starts at its window's top left corner.
TEST(WindowGeometry, CoordinatesFollowTheParentChain) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraMapping", MessageRecorder::Procedure);
  HWND top = WindowGeometryCreate(cls.name(), WS_OVERLAPPED, nullptr, 0, {100, 50, 500, 350});
  HWND child = WindowGeometryCreate(cls.name(), WS_CHILD, top, 0, {10, 20, 110, 70});
  HWND grandchild = WindowGeometryCreate(cls.name(), WS_CHILD, child, 0, {-5, 5, 15, 25});
  // The left edge is 100 + 10 - 5 = 105 and the top is 50 + 20 + 5 = 75; the size is 20 by 20. The
  // negative offset shows that a child may start outside its parent.
  EXPECT_EQ(WindowRect(grandchild), (RECT{105, 75, 125, 95}));
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client, (RECT{0, 0, 100, 50}));
  POINT p{1, 2};
  // The grandchild's origin (105, 75) is added to (1, 2), giving (106, 77).
  ClientToScreen(grandchild, &p);
  EXPECT_EQ(std::make_pair(p.x, p.y), WindowGeometryPair(106, 77));
  // The same point is then taken relative to the child's origin (110, 70), which gives (-4, 7).
  ScreenToClient(child, &p);
  EXPECT_EQ(std::make_pair(p.x, p.y), WindowGeometryPair(-4, 7));
  POINT pts[2] = {{0, 0}, {3, 4}};
  // The grandchild lies at (5, 25) within top, so (3, 4) becomes (8, 29). The return value packs
  // that same shift, x in the low word and y in the high word.
  int offset = MapWindowPoints(grandchild, top, pts, 2);
  EXPECT_EQ(std::make_pair(pts[1].x, pts[1].y), WindowGeometryPair(8, 29));
  // The words are signed, so the cast is needed for an offset to the left or upwards to read as
  // negative.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(offset)), 5);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(offset)), 25);

  recorder.Clear();
  // The size stays 400 by 300, which is why the trace has no WM_SIZE. The grandchild's new left is
  // 0 + 10 - 5 = 5 and its top is 0 + 20 + 5 = 25.
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  EXPECT_EQ(WindowRect(grandchild), (RECT{5, 25, 25, 45})) << "children move with their parent";
  EXPECT_EQ(recorder.Messages(), (Trace{{top, WM_WINDOWPOSCHANGING}, {top, WM_WINDOWPOSCHANGED}, {top, WM_MOVE}}))
      << "the children were not moved within their parent";
  DestroyWindow(top);
}

// Drives a child window through maximised, restored, minimised and hidden states inside a frame,
// and checks after each ShowWindow its return value, the state queries, the rectangle, the
// messages and the placement.
TEST(WindowGeometry, ShowStatesAndPlacement) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraShow", MessageRecorder::Procedure);
  HWND frame = WindowGeometryCreate(cls.name(), WS_OVERLAPPEDWINDOW, nullptr, 0, {0, 0, 800, 600});
  HWND child = WindowGeometryCreate(cls.name(), WS_CHILD | WS_VISIBLE, frame, 0, {10, 10, 210, 110});
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  using Entry = MessageRecorder::Entry;

  // Each row starts in the state the previous one left. SW_SHOWNORMAL, for example, expects FALSE
  // from ShowWindow because the row before it hid the child.
  struct Case {
    int cmd;
    // What ShowWindow returns: whether the child was visible before the call, not whether the call
    // succeeded.
    BOOL wasVisible;
    bool visible, iconic, zoomed;
    // In screen coordinates, which equal the frame's client coordinates here. The minimised child
    // is 160 by 24 at the bottom left of a client area 650 high, so its top is 650 - 24 = 626.
    RECT rect;
    // The state reported by GetWindowPlacement, which can differ from cmd: after SW_RESTORE it is
    // SW_SHOWNORMAL.
    UINT showCmd;
    std::vector<Entry> sizes;  // the WM_SHOWWINDOW and WM_SIZE messages sent
  } cases[] = {
      {SW_SHOWMAXIMIZED, TRUE, true, false, true, {0, 0, 990, 650}, SW_SHOWMAXIMIZED,
       {{child, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(990, 650)}}},
      {SW_RESTORE, TRUE, true, false, false, {10, 10, 210, 110}, SW_SHOWNORMAL,
       {{child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100)}}},
      {SW_SHOWMINNOACTIVE, TRUE, true, true, false, {0, 626, 160, 650}, SW_SHOWMINIMIZED,
       {{child, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(160, 24)}}},
      {SW_HIDE, TRUE, false, true, false, {0, 626, 160, 650}, SW_HIDE, {{child, WM_SHOWWINDOW, FALSE, 0}}},
      {SW_SHOWNORMAL, FALSE, true, false, false, {10, 10, 210, 110}, SW_SHOWNORMAL,
       {{child, WM_SHOWWINDOW, TRUE, 0}, {child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100)}}},
      {SW_SHOW, TRUE, true, false, false, {10, 10, 210, 110}, SW_SHOWNORMAL, {}},
  };
  // The child has WS_VISIBLE already, but counts as visible only once its parent is shown.
  ShowWindow(frame, SW_SHOWNA);
  // Place the frame so that its client area (inside a 4-pixel sizing frame
  // and an 18-pixel caption) is (0, 0) to (990, 650) on the screen.
  MoveWindow(frame, -4, -22, 998, 676, TRUE);
  RECT client;
  GetClientRect(frame, &client);
  // The width is 998 - 2 * 4 = 990 and the height is 676 - 2 * 4 - 18 = 650. The table's numbers
  // rest on this size, so a mismatch stops the test here.
  ASSERT_EQ(client, (RECT{0, 0, 990, 650}));
  for (const Case &c : cases) {
    recorder.Clear();
    EXPECT_EQ(ShowWindow(child, c.cmd), c.wasVisible) << c.cmd;
    EXPECT_EQ(IsWindowVisible(child) != 0, c.visible) << c.cmd;
    EXPECT_EQ(IsIconic(child) != 0, c.iconic) << c.cmd;
    EXPECT_EQ(IsZoomed(child) != 0, c.zoomed) << c.cmd;
    RECT r = WindowRect(child);
    EXPECT_EQ(r, c.rect) << c.cmd << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Position messages also reach the recorder; only the two kinds listed in the table are kept
    // for the comparison.
    std::vector<Entry> sizes;
    for (const Entry &e : recorder.entries())
      if (e.message == WM_SIZE || e.message == WM_SHOWWINDOW) sizes.push_back(e);
    EXPECT_EQ(sizes, c.sizes) << c.cmd;
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the caller to fill in the structure's length first.
    placement.length = sizeof placement;
    GetWindowPlacement(child, &placement);
    EXPECT_EQ(placement.showCmd, c.showCmd) << c.cmd;
    // The normal rectangle must survive all the states, since it is what a later restore goes back
    // to.
    EXPECT_EQ(placement.rcNormalPosition, (RECT{10, 10, 210, 110})) << c.cmd;
  }
  // Sets a state and a normal rectangle together: the child becomes maximised at once, and the new
  // rectangle shows only after the restore.
  WINDOWPLACEMENT placement{sizeof placement, 0, SW_SHOWMAXIMIZED, {}, {}, {20, 30, 120, 80}};
  ASSERT_TRUE(SetWindowPlacement(child, &placement));
  EXPECT_TRUE(IsZoomed(child));
  ShowWindow(child, SW_RESTORE);
  EXPECT_EQ(WindowRect(child), (RECT{20, 30, 120, 80})) << "restored to the placement's normal rectangle";
  DestroyWindow(frame);
}

// Queues a move with a new size for one child and a z-order change for another, then checks that
// nothing is applied piecemeal when the batch ends.
TEST(WindowGeometry, DeferredPositionsApplyInOrder) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraDefer", MessageRecorder::Procedure);
  HWND parent = WindowGeometryCreate(cls.name(), WS_OVERLAPPED);
  HWND a = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  HWND b = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  HDWP batch = BeginDeferWindowPos(2);
  // The handle is taken from the return value each time, because DeferWindowPos may hand back a
  // different one.
  batch = DeferWindowPos(batch, a, nullptr, 5, 6, 7, 8, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  recorder.Clear();
  ASSERT_TRUE(EndDeferWindowPos(batch));
  // One pass: both are asked before either moves, and each hears of its
  // new place when both are there.
  Trace asked;
  // The new size of a also brings messages such as WM_SIZE; they are left out so that the
  // comparison shows just how the two windows interleave.
  for (const auto &[hwnd, message] : recorder.Messages())
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) asked.emplace_back(hwnd, message);
  EXPECT_EQ(asked, (Trace{{a, WM_WINDOWPOSCHANGING}, {b, WM_WINDOWPOSCHANGING}, {a, WM_WINDOWPOSCHANGED},
                          {b, WM_WINDOWPOSCHANGED}}));
  // The request gives a position and a size: 5 + 7 = 12 and 6 + 8 = 14.
  EXPECT_EQ(WindowRect(a), (RECT{5, 6, 12, 14}));
  EXPECT_EQ(Order(parent), (std::vector<HWND>{b, a}));
  EXPECT_FALSE(EndDeferWindowPos(batch)) << "a batch ends once";

  HWND gone = WindowGeometryCreate(cls.name(), WS_CHILD, parent);
  DestroyWindow(gone);
  batch = BeginDeferWindowPos(1);
  // The null result is not stored, so batch still holds the old handle and the next line can show
  // that this handle is dead too.
  EXPECT_EQ(DeferWindowPos(batch, gone, nullptr, 0, 0, 0, 0, SWP_NOZORDER), nullptr);
  EXPECT_FALSE(EndDeferWindowPos(batch)) << "a failed request ends the batch";
  DestroyWindow(parent);
}

// What WM_GETMINMAXINFO answers in the tests below; zero keeps the defaults.
MINMAXINFO answered{};
// Counts the WM_GETMINMAXINFO messages LimitedWindow has received. It outlives a test, so the test
// resets it before creating its window.
int minMaxAsked = 0;

// Overwrites the limits in place where answered holds a value and passes other messages to
// DefWindowProcA. The x member alone decides: a maximised position is used only together with a
// nonzero ptMaxSize.x.
LRESULT CALLBACK LimitedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    ++minMaxAsked;
    auto *info = reinterpret_cast<MINMAXINFO *>(lParam);
    if (answered.ptMaxSize.x) info->ptMaxSize = answered.ptMaxSize, info->ptMaxPosition = answered.ptMaxPosition;
    if (answered.ptMinTrackSize.x) info->ptMinTrackSize = answered.ptMinTrackSize;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Maximises and resizes first with the default limits and then with limits the window supplies
// through answered, which stay set for the rest of the test.
TEST(WindowGeometry, MaximisingAndSizingAskTheWindowForItsLimits) {
  WindowTestSession session;
  TestWindowClass cls("VelmoraLimited", LimitedWindow);
  answered = MINMAXINFO{};
  minMaxAsked = 0;
  HWND w = WindowGeometryCreate(cls.name(), WS_OVERLAPPEDWINDOW, nullptr, 0, RECT{50, 50, 350, 250});
  // By default the frame lies just off the screen: only the caption and the
  // client area show.
  ShowWindow(w, SW_SHOWMAXIMIZED);
  // The counter was reset before the window was created, so creating and maximising it may ask
  // once between them.
  EXPECT_EQ(minMaxAsked, 1);
  const int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(WindowRect(w), (RECT{-frame, -frame, GetSystemMetrics(SM_CXSCREEN) + frame,
                                 GetSystemMetrics(SM_CYSCREEN) + frame}));
  ShowWindow(w, SW_RESTORE);
  EXPECT_EQ(WindowRect(w), (RECT{50, 50, 350, 250}));
  // A size and a position, not edges: 400 by 300 at (10, 20) gives the rectangle {10, 20, 410,
  // 320}.
  answered.ptMaxSize = POINT{400, 300};
  answered.ptMaxPosition = POINT{10, 20};
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_EQ(WindowRect(w), (RECT{10, 20, 410, 320}));
  // The window must be back in its normal state before the tracking limits are tried.
  ShowWindow(w, SW_RESTORE);
  // A sizing frame is held within the tracking sizes.
  MoveWindow(w, 0, 0, 10, 10, TRUE);
  EXPECT_EQ(WindowRect(w), (RECT{0, 0, GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)}));
  answered.ptMinTrackSize = POINT{200, 150};
  MoveWindow(w, 0, 0, 10, 10, TRUE);
  EXPECT_EQ(WindowRect(w), (RECT{0, 0, 200, 150}));
  // A window without a sizing frame takes any size.
  HWND fixed = WindowGeometryCreate(cls.name(), WS_POPUP | WS_BORDER);
  MoveWindow(fixed, 0, 0, 10, 10, TRUE);
  EXPECT_EQ(WindowRect(fixed), (RECT{0, 0, 10, 10}));
  DestroyWindow(fixed);
  DestroyWindow(w);
}

}  // namespace

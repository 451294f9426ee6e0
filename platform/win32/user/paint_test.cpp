// Painting: three overlapping children (one without WS_CLIPSIBLINGS, one
// WS_EX_TRANSPARENT) against a golden picture and pixel checks, the table of
// which windows repaint after a parent is invalidated, BeginPaint's erase and
// validation, redraw control, and window DCs.
#include "platform/win32/user/paint.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Builds small window trees, pumps the message queue until painting settles, then compares three
// kinds of evidence: the order of WM_PAINT messages the recorder kept, the pixels captured from
// the top-level window, and the update or clip rectangles the API reports. PaintTree is the shared
// fixture, and its geometry is what the expected numbers come from. Tests that use it pump once to
// drain the first painting and, before counting repaints, clear the recorder so that later
// messages come from the step under test. The session is declared before the windows and classes,
// so it outlives them.
constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 220);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// RECT has no equality operator; a tuple of its edges can be compared by EXPECT_EQ in one go.
auto PaintBox(const RECT &r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }

// Takes edges rather than a size, so overlaps can be read straight from the rectangles: {60, 40,
// 140, 110} becomes an 80 by 70 window at (60, 40). For a child these are the parent's client
// coordinates.
HWND PaintCreate(LPCSTR cls, DWORD style, HWND parent, RECT r, DWORD exStyle = 0) {
  return CreateWindowExA(exStyle, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, nullptr);
}

// A top-level window with three overlapping children, top first: T (a
// transparent blue frame), A (red, WS_CLIPSIBLINGS), B (green, without it).
// Parent, A and B erase with the window colour (white); T has no brush. Each
// paints in WM_PAINT; the recorder keeps the order.
class PaintTree {
 public:
  // The handler is installed before the first window exists, because creation already sends
  // messages to the shared procedure. The parent style is a parameter so that one tree can be
  // tried with and without WS_CLIPCHILDREN.
  explicit PaintTree(DWORD parentStyle = 0) {
    recorder.SetHandler([this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      // BeginPaint must run for the parent as well, which draws nothing itself: it sends the erase
      // and validates the area, without which WM_PAINT would keep coming.
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      // The parent has no entry in the map, so its picture is just the erased background.
      auto fill = fills.find(hwnd);
      if (fill != fills.end()) {
        // The 10-pixel margin keeps the erased background visible around the body. B's client area
        // is 80 by 70, so its body is (10, 10)-(70, 60), which lies at (70, 50)-(130, 100) in the
        // parent.
        RECT inner{10, 10, client.right - 10, client.bottom - 10};
        HBRUSH brush = CreateSolidBrush(fill->second);
        // T draws just a one-pixel outline, so whatever the siblings painted under it stays
        // visible inside the frame.
        if (hwnd == t) FrameRect(dc, &client, brush);
        else FillRect(dc, &inner, brush);
        DeleteObject(brush);
      }
      EndPaint(hwnd, &ps);
      return 0;
    });
    // A popup without a border: its window and client coordinates coincide, so child positions can
    // be used directly as pixel positions in the captured picture.
    parent = PaintCreate(solid.name(), WS_POPUP | WS_VISIBLE | parentStyle, nullptr, {100, 100, 260, 220});
    // A system colour index plus one stands for a brush in this field. The setting belongs to the
    // class, so A and B, created from the same class, erase white too; T's class is separate and
    // stays without a brush.
    SetClassLongPtrA(parent, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1);
    b = PaintCreate(solid.name(), WS_CHILD | WS_VISIBLE, parent, {60, 40, 140, 110});
    a = PaintCreate(solid.name(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, {10, 10, 90, 80});
    t = PaintCreate(clear.name(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent, {40, 30, 110, 100}, WS_EX_TRANSPARENT);
    // Children are made bottom first; T is made last but brought to the top.
    SetWindowPos(t, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Inserting A directly after T fixes the final order as T, A, B, whatever order creation gave.
    SetWindowPos(a, t, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Filled last because the handles are known only now; a paint arriving earlier would find no
    // entry and draw no body.
    fills = {{a, kRed}, {b, kGreen}, {t, kBlue}};
  }
  // The destructor body runs before the members are destroyed, so the recorder and both classes
  // still exist while the windows receive their last messages.
  ~PaintTree() { DestroyWindow(parent); }

  // Keeps the order of arrival and any duplicates, so comparing with a list checks the sequence
  // and also that no window painted twice.
  std::vector<HWND> Painted() const {
    std::vector<HWND> painted;
    for (const auto &[hwnd, message] : recorder.Messages())
      if (message == WM_PAINT) painted.push_back(hwnd);
    return painted;
  }

  MessageRecorder recorder;
  TestWindowClass solid{"PaintSolid", MessageRecorder::Procedure};
  TestWindowClass clear{"PaintClear", MessageRecorder::Procedure};
  // Left unset until the constructor body assigns them; the handler compares against t only after
  // finding the window in the map.
  HWND parent, a, b, t;
  std::map<HWND, COLORREF> fills;
};

// Turns a stored pixel into a COLORREF so it compares with RGB values. The coordinates count from
// the captured window's top left corner.
COLORREF At(Surface &picture, int x, int y) { return ColorOfPixel(picture.Get(x, y)); }

TEST(Paint, OverlappingChildrenPaintInOrderAndClipAsTheirStylesSay) {
  WindowTestSession session;
  PaintTree tree;
  session.Pump();
  // T paints last although it is topmost, since a WS_EX_TRANSPARENT window has to draw over what
  // the siblings beneath it have finished.
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.parent, tree.a, tree.b, tree.t}))
      << "parent first, children top first, the transparent one last";
  std::unique_ptr<Surface> picture = CaptureWindow(tree.parent);
  ASSERT_TRUE(picture);
  EXPECT_EQ(At(*picture, 5, 5), kWhite) << "the parent's background";
  EXPECT_EQ(At(*picture, 25, 25), kRed) << "A alone";
  // (75, 65) lies in both bodies: A's covers (20, 20)-(80, 70) and B's (70, 50)-(130, 100). B
  // paints after A and is not clipped by it, so green wins.
  EXPECT_EQ(At(*picture, 75, 65), kGreen) << "B lacks WS_CLIPSIBLINGS: it paints over A above it";
  EXPECT_EQ(At(*picture, 40, 50), kBlue) << "T's frame over A";
  // T spans (40, 30)-(110, 100) with exclusive right and bottom edges, so its right frame line is
  // at x = 109.
  EXPECT_EQ(At(*picture, 109, 80), kBlue) << "T's frame over B";
  EXPECT_EQ(At(*picture, 50, 45), kRed) << "inside T, A shows through";
  // (65, 55) is inside A's body but in B's 10-pixel margin, which begins at x = 60. B's erase
  // replaced the red with white and its fill did not reach there.
  EXPECT_EQ(At(*picture, 65, 55), kWhite) << "B erased its corner of the overlap with A's body";
  ExpectGolden(*picture, "platform/win32/user/testdata/overlapping_children.png");
}

// Which windows repaint after invalidating the parent (or one child), in order.
TEST(Paint, InvalidatingAParentReachesChildrenAsTheRuleSays) {
  struct Case {
    const char *what;
    DWORD parentStyle;
    UINT flags;            // RedrawWindow flags; 0: InvalidateRect(parent, NULL, TRUE)
    bool onlyOverB;        // the area is B's lower right corner rather than the whole client area
    std::vector<int> paints;  // 0 parent, 1 A, 2 B, 3 T
  } cases[] = {
      {"no WS_CLIPCHILDREN: children too", 0, 0, false, {0, 1, 2, 3}},
      {"WS_CLIPCHILDREN: the parent alone", WS_CLIPCHILDREN, 0, false, {0}},
      {"WS_CLIPCHILDREN with RDW_ALLCHILDREN", WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, false, {0, 1, 2, 3}},
      {"RDW_NOCHILDREN", 0, RDW_INVALIDATE | RDW_NOCHILDREN, false, {0}},
      {"B's lower right corner: B and T lie there, A does not", 0, 0, true, {0, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WindowTestSession session;
    PaintTree tree(c.parentStyle);
    session.Pump();
    tree.recorder.Clear();
    // In parent coordinates. A ends at (90, 80), short of this area; T ends at (110, 100) and so
    // shares (95, 85)-(110, 100) with it.
    RECT overB{95, 85, 140, 110};
    const RECT *area = c.onlyOverB ? &overB : nullptr;
    // The two calls differ beyond their flags: InvalidateRect leaves the reach to the parent's
    // style, while RedrawWindow can override it with RDW_ALLCHILDREN or RDW_NOCHILDREN.
    if (c.flags) RedrawWindow(tree.parent, area, nullptr, c.flags);
    else InvalidateRect(tree.parent, area, TRUE);
    session.Pump();
    // The order here must match the numbering used in the paints column of the table.
    HWND names[] = {tree.parent, tree.a, tree.b, tree.t};
    std::vector<HWND> expected;
    for (int i : c.paints) expected.push_back(names[i]);
    EXPECT_EQ(tree.Painted(), expected);
  }
}

TEST(Paint, InvalidatingOneChildRepaintsItAndTheTransparentSiblingOverIt) {
  WindowTestSession session;
  PaintTree tree;
  session.Pump();
  tree.recorder.Clear();
  // In A's client coordinates, so it covers (10, 10)-(30, 30) of the parent, while T starts at
  // (40, 30).
  RECT corner{0, 0, 20, 20};  // A's top left corner: T does not reach it
  InvalidateRect(tree.a, &corner, TRUE);
  session.Pump();
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.a}));
  tree.recorder.Clear();
  InvalidateRect(tree.a, nullptr, TRUE);
  session.Pump();
  // B overlaps A as well but lies beneath it and is not transparent, so it is left alone.
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.a, tree.t}));
}

TEST(Paint, BeginPaintErasesWhenAskedReportsTheAreaAndValidates) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("PaintPlain", MessageRecorder::Procedure);
  std::vector<std::tuple<bool, BOOL, std::tuple<LONG, LONG, LONG, LONG>>> seen;  // erase sent, fErase, rcPaint
  bool eraseSent = false;
  LRESULT eraseAnswer = 1;
  recorder.SetHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_ERASEBKGND) {
      eraseSent = true;
      return eraseAnswer;
    }
    if (message != WM_PAINT) return std::nullopt;
    // Reset just before BeginPaint, so the flag tells whether that call sent the erase and not
    // whether one came earlier, for instance when the window was shown.
    eraseSent = false;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    seen.emplace_back(eraseSent, ps.fErase, PaintBox(ps.rcPaint));
    EndPaint(hwnd, &ps);
    return 0;
  });
  HWND w = PaintCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 80});
  session.Pump();
  ASSERT_EQ(seen.size(), 1u);
  // fErase is FALSE although an erase was due: the procedure answered nonzero, which tells
  // BeginPaint that the background is done.
  EXPECT_EQ(seen[0], std::make_tuple(true, FALSE, std::make_tuple(0L, 0L, 100L, 80L))) << "shown: all, erased";
  seen.clear();

  RECT r1{10, 10, 20, 20}, r2{30, 5, 40, 15};
  InvalidateRect(w, &r1, FALSE);
  InvalidateRect(w, &r2, FALSE);
  RECT update;
  // The last argument is FALSE so that asking for the rectangle does not itself send WM_ERASEBKGND
  // and disturb the later check.
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  // The bounding box of both areas: left min(10, 30), top min(10, 5), right max(20, 40), bottom
  // max(20, 15).
  EXPECT_EQ(PaintBox(update), std::make_tuple(10L, 5L, 40L, 20L));
  EXPECT_EQ(session.Pump(), 1) << "one WM_PAINT for both";
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_tuple(false, FALSE, std::make_tuple(10L, 5L, 40L, 20L))) << "no erase asked";
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE)) << "BeginPaint validated";
  seen.clear();

  eraseAnswer = 0;  // a procedure that does not erase leaves fErase set
  InvalidateRect(w, &r1, TRUE);
  session.Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_tuple(true, TRUE, std::make_tuple(10L, 10L, 20L, 20L)));

  // Validation removes the pending area, and since WM_PAINT is generated from that area rather
  // than stored as a message, nothing is left to deliver.
  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, nullptr);
  EXPECT_EQ(session.Pump(), 0) << "validated before the queue got to it";
  DestroyWindow(w);
}

TEST(Paint, HiddenRedrawOffAndLockedWindowsWaitToBePainted) {
  WindowTestSession session;
  PaintTree tree;
  session.Pump();

  tree.recorder.Clear();
  ShowWindow(tree.a, SW_HIDE);
  InvalidateRect(tree.a, nullptr, TRUE);
  session.Pump();
  // Hiding A uncovers the parent and B, which may rightly repaint, so the check is that A is
  // missing rather than that the list is empty.
  for (HWND h : tree.Painted()) EXPECT_NE(h, tree.a) << "hidden windows take no invalidation";
  ShowWindow(tree.a, SW_SHOW);
  // Drains the painting caused by showing A again, which would otherwise show up in the next
  // step's counts.
  session.Pump();

  SendMessageA(tree.b, WM_SETREDRAW, FALSE, 0);
  tree.recorder.Clear();
  InvalidateRect(tree.b, nullptr, TRUE);
  session.Pump();
  EXPECT_TRUE(tree.Painted().empty()) << "WM_SETREDRAW FALSE drops invalidation";
  SendMessageA(tree.b, WM_SETREDRAW, TRUE, 0);
  // The area refused while redraw was off is not remembered, so a fresh invalidation is made
  // before a repaint is expected.
  InvalidateRect(tree.b, nullptr, TRUE);
  session.Pump();
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.b, tree.t}));

  ASSERT_TRUE(LockWindowUpdate(tree.parent));
  EXPECT_FALSE(LockWindowUpdate(tree.a)) << "one lock at a time";
  tree.recorder.Clear();
  InvalidateRect(tree.a, nullptr, TRUE);
  session.Pump();
  EXPECT_TRUE(tree.Painted().empty()) << "a locked tree keeps its update region";
  HDC dc = GetDC(tree.a);
  RECT clip;
  EXPECT_EQ(GetClipBox(dc, &clip), NULLREGION) << "and draws nowhere";
  ReleaseDC(tree.a, dc);
  // No new invalidation follows the unlocking: the repaint of A and T comes from the area kept
  // while the tree was locked.
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  session.Pump();
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.a, tree.t}));
}

TEST(Paint, UpdateWindowAndRedrawWindowPaintBeforeReturning) {
  WindowTestSession session;
  PaintTree tree;
  session.Pump();
  tree.recorder.Clear();
  InvalidateRect(tree.parent, nullptr, TRUE);
  UpdateWindow(tree.parent);
  // Checked without pumping, which proves that the whole tree was painted inside UpdateWindow. The
  // empty pump that follows shows that nothing was left over.
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.parent, tree.a, tree.b, tree.t}));
  EXPECT_EQ(session.Pump(), 0);

  tree.recorder.Clear();
  RedrawWindow(tree.b, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
  std::vector<UINT> got;
  // Filters for B because the call may also send messages to other windows; what matters here is
  // that B got its erase and no WM_PAINT yet.
  for (const auto &[hwnd, message] : tree.recorder.Messages())
    if (hwnd == tree.b) got.push_back(message);
  EXPECT_EQ(got, (std::vector<UINT>{WM_ERASEBKGND})) << "RDW_ERASENOW erases but leaves WM_PAINT to the queue";
  session.Pump();
  EXPECT_EQ(tree.Painted(), (std::vector<HWND>{tree.b, tree.t}));
}

// A DC of a child draws in the child's client coordinates at the child's
// place on the top-level window's surface, kept to its visible region.
TEST(WindowDC, ChildDCsDrawAtTheirPlaceAndStayInsideTheirVisibleRegion) {
  WindowTestSession session;
  PaintTree tree;
  session.Pump();
  HDC dc = GetDC(tree.b);  // B: (60, 40) in the parent, without WS_CLIPSIBLINGS
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Larger than B's 80 by 70 client area on all four sides, so if clipping failed the black would
  // spill into the parent.
  RECT all{-20, -20, 200, 200};
  FillRect(dc, &all, black);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  ReleaseDC(tree.b, dc);
  std::unique_ptr<Surface> picture = CaptureWindow(tree.parent);
  EXPECT_EQ(At(*picture, 60, 40), RGB(0, 0, 0));
  // B's last pixel: 60 + 80 - 1 = 139 across and 40 + 70 - 1 = 109 down. The two checks after it
  // look just above B's top edge and just past its right edge.
  EXPECT_EQ(At(*picture, 139, 109), RGB(0, 0, 0));
  EXPECT_EQ(At(*picture, 100, 39), kWhite) << "not outside B";
  EXPECT_EQ(At(*picture, 140, 60), kWhite);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 0) << "ReleaseDC deleted the common DC";

  // A (WS_CLIPSIBLINGS) under T: T is transparent, so A's DC still covers it.
  dc = GetDC(tree.a);
  RECT clip;
  GetClipBox(dc, &clip);
  EXPECT_EQ(PaintBox(clip), std::make_tuple(0L, 0L, 80L, 70L));
  ReleaseDC(tree.a, dc);
}

TEST(WindowDC, APrivateDCKeepsItsSettingsButNotItsClip) {
  WindowTestSession session;
  TestWindowClass cls("PaintOwnDC", DefWindowProcA);
  HWND w = PaintCreate(cls.name(), WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 50, 50});
  // Set through the class after creation but before the first GetDC, so the DC handed out below is
  // already the window's own.
  SetClassLongPtrA(w, GCL_STYLE, CS_OWNDC);
  session.Pump();
  HDC first = GetDC(w);
  SetTextColor(first, kBlue);
  // Narrows the clip to 10 by 10 so that the second GetDC can show it is back to the full 50 by
  // 50, while the text colour set beside it survives.
  IntersectClipRect(first, 0, 0, 10, 10);
  EXPECT_EQ(ReleaseDC(w, first), 1);
  HDC second = GetDC(w);
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetTextColor(second), kBlue);
  RECT clip;
  GetClipBox(second, &clip);
  EXPECT_EQ(PaintBox(clip), std::make_tuple(0L, 0L, 50L, 50L));
  EXPECT_EQ(WindowFromDC(second), w);
  ReleaseDC(w, second);
  // Releasing a private DC keeps it alive, so one is still counted until the window is destroyed.
  EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 1);
  DestroyWindow(w);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_DC), 0) << "the private DC goes with its window";
}

// What a child sized in place leaves to repaint: its new parts, or all of
// it when its class redraws on that change; the parent repaints what the
// child no longer covers.
TEST(Paint, SizingAChildRepaintsItsNewPartsOrAllOfItAsItsClassSays) {
  // The child starts 40 by 40 at (10, 10). Growing to 60 wide exposes its columns 40 to 60, or
  // everything with CS_HREDRAW; CS_VREDRAW changes nothing because the height stays 40. Shrinking
  // to 20 wide uncovers child columns 20 to 40, which are 30 to 50 in the parent.
  struct Case {
    UINT classStyle;
    RECT newSize;            // cx, cy in right, bottom
    RECT childUpdate;        // GetUpdateRect of the child afterwards
    RECT parentUpdate;       // of the parent
  } cases[] = {
      {0, {0, 0, 60, 40}, {40, 0, 60, 40}, {0, 0, 0, 0}},
      {CS_HREDRAW, {0, 0, 60, 40}, {0, 0, 60, 40}, {0, 0, 0, 0}},
      {CS_VREDRAW, {0, 0, 60, 40}, {40, 0, 60, 40}, {0, 0, 0, 0}},
      {0, {0, 0, 20, 40}, {0, 0, 0, 0}, {30, 10, 50, 50}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classStyle);
    WindowTestSession session;
    TestWindowClass cls("PaintSized", DefWindowProcA);
    HWND parent = PaintCreate(cls.name(), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, nullptr, {0, 0, 200, 200});
    HWND child = PaintCreate(cls.name(), WS_CHILD | WS_VISIBLE, parent, {10, 10, 50, 50});
    SetClassLongPtrA(child, GCL_STYLE, c.classStyle);
    // Empties the first update regions, so the rectangles read below come from the resize alone.
    session.Pump();
    SetWindowPos(child, nullptr, 0, 0, c.newSize.right, c.newSize.bottom, SWP_NOMOVE | SWP_NOZORDER);
    RECT update;
    GetUpdateRect(child, &update, FALSE);
    // With nothing to repaint GetUpdateRect stores an all-zero rectangle, which is how the table
    // writes "no update".
    EXPECT_EQ(PaintBox(update), PaintBox(c.childUpdate));
    GetUpdateRect(parent, &update, FALSE);
    EXPECT_EQ(PaintBox(update), PaintBox(c.parentUpdate));
    session.Pump();
    DestroyWindow(parent);
  }
}

TEST(Caret, IsDrawnOverThePictureWhenShownAndGoesWithItsOwner) {
  WindowTestSession session;
  TestWindowClass cls("PaintCaret", DefWindowProcA);
  HWND w = PaintCreate(cls.name(), WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr, {0, 0, 40, 30});
  SetClassLongPtrA(w, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1);
  session.Pump();
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(5, 4));
  // The second argument of CaptureWindow chooses whether the caret is laid over the picture. A
  // fresh capture per pixel reflects the state at that moment.
  auto black = [&](int x, int y) { return At(*CaptureWindow(w, true), x, y) == RGB(0, 0, 0); };
  EXPECT_FALSE(black(1 + 5, 1 + 4)) << "a new caret is hidden";
  ASSERT_TRUE(ShowCaret(w));
  EXPECT_FALSE(ShowCaret(w)) << "already shown";
  EXPECT_TRUE(black(1 + 5, 1 + 4)) << "inverted white, inside the 1-pixel border";
  // The caret's last pixel: 2 wide from x = 5 ends at 6, and 10 high from y = 4 ends at 13, each
  // moved by the border of 1. The two checks after it probe the first column and row beyond.
  EXPECT_TRUE(black(1 + 6, 1 + 13));
  EXPECT_FALSE(black(1 + 7, 1 + 4)) << "2 pixels wide";
  EXPECT_FALSE(black(1 + 5, 1 + 14)) << "10 high";
  EXPECT_EQ(At(*CaptureWindow(w, false), 1 + 5, 1 + 4), kWhite) << "never in the surface itself";
  HideCaret(w);
  EXPECT_FALSE(black(1 + 5, 1 + 4));
  POINT at;
  // The position is in client coordinates, without the border, and can be read while the caret is
  // hidden.
  GetCaretPos(&at);
  EXPECT_EQ(std::make_pair(at.x, at.y), std::make_pair(LONG(5), LONG(4)));
  DestroyWindow(w);
  EXPECT_FALSE(DestroyCaret()) << "it went with its owner";
}

}  // namespace

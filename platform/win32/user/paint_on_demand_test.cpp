// Painting on demand: a window tree nobody has asked for pixels gets no
// paint messages, and once something does (a DC reaching its surface, a
// capture) it shows exactly the pixels it would show had it been painted at
// once, whatever happened to its frame, menu bar, scroll bars and children
// meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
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
#include "platform/win32/user/window_text.h"

namespace {

// The switch is the process's: each test turns it off again, whatever fails.
class OnDemand {
 public:
  explicit OnDemand(bool on) { SetPaintOnDemand(on); }
  ~OnDemand() { SetPaintOnDemand(false); }
};

bool IsPaintMessage(UINT message) { return message == WM_PAINT || message == WM_NCPAINT || message == WM_ERASEBKGND; }

// A framed window (caption, menu bar, both scroll bars) with a child that
// fills a red box in WM_PAINT; the frame erases with the window colour.
struct Tree {
  explicit Tree(MessageRecorder &recorder) {
    recorder.SetHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_PAINT || !GetParent(hwnd)) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT box{4, 4, 40, 30};
      HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
      FillRect(dc, &box, red);
      DeleteObject(red);
      EndPaint(hwnd, &ps);
      return 0;
    });
    menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    AppendMenuA(menu, MF_STRING, 2, "&Edit");
    frame = CreateWindowExA(0, cls.name(), "On demand", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 20, 20, 300, 220,
                            nullptr, menu, nullptr, nullptr);
    SetClassLongPtrA(frame, GCLP_HBRBACKGROUND, COLOR_WINDOW + 1);
    child = CreateWindowExA(0, cls.name(), "", WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 30, 120, 80, frame, nullptr,
                            nullptr, nullptr);
  }
  ~Tree() { DestroyWindow(frame); }

  TestWindowClass cls{"OnDemandTree", MessageRecorder::Procedure};
  HMENU menu;
  HWND frame, child;
};

struct Scenario {
  std::string name;
  std::function<void(Tree &)> act;
};

void Show(Tree &t) {
  ShowWindow(t.frame, SW_SHOW);
  UpdateWindow(t.frame);
}

const std::vector<Scenario> &Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"shown and updated", Show},
      {"caption deactivated, scroll bars and menu bar changed after showing",
       [](Tree &t) {
         Show(t);
         SendMessageA(t.frame, WM_NCACTIVATE, FALSE, 0);
         SetScrollRange(t.frame, SB_VERT, 0, 10, FALSE);
         SetScrollPos(t.frame, SB_VERT, 7, TRUE);
         ModifyMenuA(t.menu, 1, MF_BYCOMMAND | MF_STRING, 1, "&Archive");
         DrawMenuBar(t.frame);
       }},
      {"drawn on through a DC, then a child invalidated",
       [](Tree &t) {
         Show(t);
         HDC dc = GetDC(t.frame);
         RECT band{0, 0, 200, 12};
         FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         ReleaseDC(t.frame, dc);
         InvalidateRect(t.child, nullptr, TRUE);
       }},
      {"validated after showing, then its frame changed",
       [](Tree &t) {
         Show(t);
         RedrawWindow(t.frame, nullptr, nullptr, RDW_VALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
         SendMessageA(t.frame, WM_NCACTIVATE, FALSE, 0);
         SetScrollPos(t.frame, SB_HORZ, 5, TRUE);
       }},
      {"moved, resized and retitled before anything read it",
       [](Tree &t) {
         Show(t);
         SetWindowPos(t.frame, nullptr, 40, 50, 260, 200, SWP_NOZORDER);
         SetWindowTextA(t.frame, "Renamed");
         MoveWindow(t.child, 10, 10, 60, 50, TRUE);
       }},
  };
  return scenarios;
}

std::unique_ptr<Surface> Picture(const Scenario &scenario, bool onDemand) {
  WindowTestSession session;
  OnDemand mode(onDemand);
  MessageRecorder recorder;
  Tree tree(recorder);
  scenario.act(tree);
  session.Pump();
  return CaptureWindow(tree.frame);
}

TEST(PaintOnDemand, AnExposedWindowShowsThePixelsOfPaintingAtOnce) {
  for (const Scenario &scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    std::unique_ptr<Surface> atOnce = Picture(scenario, false);
    std::unique_ptr<Surface> onDemand = Picture(scenario, true);
    ASSERT_TRUE(atOnce && onDemand);
    ASSERT_EQ(atOnce->width(), onDemand->width());
    ASSERT_EQ(atOnce->height(), onDemand->height());
    int differing = 0;
    for (int y = 0; y < atOnce->height(); ++y)
      for (int x = 0; x < atOnce->width(); ++x) differing += atOnce->Get(x, y) != onDemand->Get(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST(PaintOnDemand, NothingIsPaintedUntilADcReachesTheSurface) {
  WindowTestSession session;
  OnDemand mode(true);
  MessageRecorder recorder;
  Tree tree(recorder);
  auto paints = [&] {
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto &[hwnd, message] : recorder.Messages())
      if (IsPaintMessage(message)) got.push_back({hwnd, message});
    recorder.Clear();
    return got;
  };
  Show(tree);
  SetScrollPos(tree.frame, SB_VERT, 3, TRUE);
  session.Pump();
  EXPECT_EQ(paints(), (std::vector<std::pair<HWND, UINT>>{})) << "shown, updated and pumped";
  EXPECT_FALSE(GetQueueStatus(QS_PAINT) & QS_PAINT) << "no WM_PAINT is offered";

  // A DC of a hidden window reaches no pixels and exposes nothing.
  ShowWindow(tree.child, SW_HIDE);
  ReleaseDC(tree.child, GetDC(tree.child));
  EXPECT_EQ(paints(), (std::vector<std::pair<HWND, UINT>>{}));
  ShowWindow(tree.child, SW_SHOW);

  // A DC for measuring the visible child exposes the whole tree: the frame
  // first, then its child, before the DC is handed out.
  HDC dc = GetDC(tree.child);
  EXPECT_EQ(paints(), (std::vector<std::pair<HWND, UINT>>{{tree.frame, WM_PAINT},
                                                          {tree.frame, WM_NCPAINT},
                                                          {tree.frame, WM_ERASEBKGND},
                                                          {tree.child, WM_PAINT},
                                                          {tree.child, WM_NCPAINT},
                                                          {tree.child, WM_ERASEBKGND}}));
  ReleaseDC(tree.child, dc);

  // Exposed, the tree paints as any other: through the queue.
  InvalidateRect(tree.child, nullptr, TRUE);
  EXPECT_TRUE(GetQueueStatus(QS_PAINT) & QS_PAINT);
  session.Pump();
  EXPECT_EQ(paints(), (std::vector<std::pair<HWND, UINT>>{{tree.child, WM_PAINT}, {tree.child, WM_ERASEBKGND}}));
}

}  // namespace

// Hit testing over the window tree.
#include "platform/win32/user/hit_test.h"

#include <memory>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// The left and top edges belong to the rectangle, the right and bottom ones do not: from 0 to 100,
// 99 is inside and 100 is outside, so adjoining windows never share a point.
bool Inside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Every window containing the point, the deepest first and front to back:
// each child's windows come before the child, the child before its parent.
// `p` is in the coordinates of the list's parent's client area.
void WindowsAt(const std::vector<HWND> &list, POINT p, std::vector<HWND> &out) {
  for (HWND hwnd : list) {
    std::shared_ptr<Window> w = FindWindowRecord(hwnd);
    if (!w || !(w->style & WS_VISIBLE) || !Inside(w->rect, p)) continue;
    const bool disabled = w->style & WS_DISABLED;
    // Skipping here drops the disabled child's whole subtree. A disabled top-level window stays in
    // the list, but its children are not searched.
    if (disabled && w->parent) continue;
    // The recursion moves the point into the child's client coordinates: with client.left at 10,
    // an x of 35 becomes 25. A point on the frame finds the window but none of its children.
    if (!disabled && !(w->style & WS_MINIMIZE) && Inside(w->client, p))
      WindowsAt(w->children, POINT{p.x - w->client.left, p.y - w->client.top}, out);
    out.push_back(hwnd);
  }
}

}  // namespace

HWND HitTestPoint(POINT screen, int *hitTest) {
  // The candidates are gathered before any is asked, because a WM_NCHITTEST handler may create or
  // destroy windows. Each is therefore looked up again in the loop.
  std::vector<HWND> found;
  WindowsAt(TopLevelWindows(), screen, found);
  for (HWND hwnd : found) {
    std::shared_ptr<Window> w = FindWindowRecord(hwnd);
    if (!w) continue;
    // A disabled top-level window is answered for without being sent a message.
    if (w->style & WS_DISABLED) {
      *hitTest = HTERROR;
      return hwnd;
    }
    LRESULT code = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // The handler may have destroyed its own window, in which case the search goes on to the next
    // candidate.
    if (code != HTTRANSPARENT && IsWindow(hwnd)) {
      *hitTest = static_cast<int>(code);
      return hwnd;
    }
  }
  *hitTest = HTNOWHERE;
  return nullptr;
}

// ---- WindowFromPoint ----
HWND WindowFromPoint(POINT Point) {
  RequireWindowThread("WindowFromPoint");
  int hitTest;
  return HitTestPoint(Point, &hitTest);
}

// ---- ChildWindowFromPointEx ----
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  RequireWindowThread("ChildWindowFromPointEx");
  std::shared_ptr<Window> parent = WindowOrError(hwnd);
  if (!parent) return nullptr;
  // The client area is moved to the origin because `pt` is relative to it.
  RECT client{0, 0, parent->client.right - parent->client.left, parent->client.bottom - parent->client.top};
  if (!Inside(client, pt)) return nullptr;
  // Only direct children are looked at, front to back, and no window is sent a message, unlike in
  // HitTestPoint.
  for (HWND child : parent->children) {
    std::shared_ptr<Window> w = FindWindowRecord(child);
    if (!w || !Inside(w->rect, pt)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
    return child;
  }
  return hwnd;
}

// ---- ChildWindowFromPoint ----
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  // CWP_ALL is 0, so none of the skip tests applies.
  return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

// SetWindowPos and everything built on it: moves, sizes, z-order with the
// topmost band and owned windows, show states and placement, and the
// coordinate mapping that follows the rectangles up the parent chain.
#include "platform/win32/user/window_geometry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// The style bit counts only for a live top-level window. A child that carries WS_EX_TOPMOST
// answers false, as does a handle with no record, so the band tests below never apply to children.
bool IsTopmost(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  return window && !window->parent && (window->exStyle & WS_EX_TOPMOST);
}

LONG WindowGeometryWidth(const RECT &r) { return r.right - r.left; }
LONG WindowGeometryHeight(const RECT &r) { return r.bottom - r.top; }

// Shifts both corners, so the width and height stay the same.
RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The area a window's rectangle is measured in: its parent's client area, or
// the screen.
RECT ParentArea(const Window &window) {
  // Both answers start at (0, 0), because a child's rectangle is measured from its parent's client
  // corner and not from where that client area lies on the screen.
  if (std::shared_ptr<Window> parent = FindWindowRecord(window.parent))
    return RECT{0, 0, WindowGeometryWidth(parent->client), WindowGeometryHeight(parent->client)};
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The window's limits, with the defaults first: maximised, its outer frame
// lies just outside its parent's area (the screen), so only its caption and
// client area show.
MINMAXINFO AskMinMaxInfo(HWND hwnd, const Window &window) {
  const RECT area = ParentArea(window);
  // Only the frame thickness is taken from this layout. The minimise and maximise bits are masked
  // off so that the answer describes the restored frame, whatever state the window is in now.
  const NonClientLayout layout =
      LayOutNonClient(window.style & ~(WS_MAXIMIZE | WS_MINIMIZE), window.exStyle, 1000, 1000, false);
  const int frame = layout.frame;
  MINMAXINFO info{};
  // With a frame of 4 and an area of 800 by 600 the defaults are 808 by 608 at (-4, -4), which
  // covers -4 to 804 across and puts each edge of the frame just outside the area.
  info.ptMaxSize = POINT{WindowGeometryWidth(area) + 2 * frame, WindowGeometryHeight(area) + 2 * frame};
  info.ptMaxPosition = POINT{-frame, -frame};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The window may overwrite any of the defaults here. Its handler can also destroy the window, so
  // a caller that goes on using the handle has to test it again.
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// Where in the top-level list a window of the given band goes at the top.
template <class List>
auto TopOfBand(List &list, bool topmost) {
  // Relies on the list holding all topmost windows first. With two topmost windows followed by two
  // normal ones, a normal window goes in at index 2; when there are no normal windows that place
  // is the end of the list.
  if (topmost) return list.begin();
  return std::find_if(list.begin(), list.end(), [](HWND h) { return !IsTopmost(h); });
}

// The windows owned by `owner`, directly or through other owned windows, in
// their present z-order.
std::vector<HWND> OwnedWindows(HWND owner) {
  std::vector<HWND> owned;
  for (HWND hwnd : TopLevelWindows()) {
    // Climbs the owner chain of each top-level window, so a dialog owned by a dialog of `owner` is
    // found too. The break keeps each window to one entry, and walking the list from its front
    // keeps the z-order.
    for (std::shared_ptr<Window> w = FindWindowRecord(hwnd); w && w->owner; w = FindWindowRecord(w->owner)) {
      if (w->owner == owner) {
        owned.push_back(hwnd);
        break;
      }
    }
  }
  return owned;
}

// Puts an owned window that ended below its owner directly above it, and
// (with moveOwned) the window's own owned windows of its band directly above
// it, keeping their order.
void KeepOwnedAboveOwner(HWND hwnd, bool moveOwned) {
  std::vector<HWND> &list = TopLevelWindows();
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window || window->parent) return;
  // Owner and owned are reordered only within one band. Lifting a normal window above a topmost
  // owner would put it among the topmost windows.
  if (window->owner && IsTopmost(hwnd) == IsTopmost(window->owner)) {
    auto self = std::find(list.begin(), list.end(), hwnd);
    auto owner = std::find(list.begin(), list.end(), window->owner);
    // A larger index means lower in z-order. If the list is owner, X, self, then self is taken out
    // and put back before the owner, giving self, owner, X. A window already above its owner stays
    // where it is.
    if (owner != list.end() && self > owner) {
      list.erase(self);
      list.insert(std::find(list.begin(), list.end(), window->owner), hwnd);
    }
  }
  if (!moveOwned) return;
  // Collected before anything is erased, since OwnedWindows reads the same list and its order is
  // the order to be kept.
  std::vector<HWND> owned = OwnedWindows(hwnd);
  std::erase_if(owned, [&](HWND o) { return IsTopmost(o) != IsTopmost(hwnd); });
  // Taking the whole group out first lets it go back as one block. For a window W with owned O1
  // and O2, the list W, X, O1, O2 becomes O1, O2, W, X.
  for (HWND o : owned) std::erase(list, o);
  list.insert(std::find(list.begin(), list.end(), hwnd), owned.begin(), owned.end());
}

// Moves a window within its sibling list as the request says.
void ApplyZOrder(Window &window, HWND after, bool moveOwned) {
  std::vector<HWND> &list = SiblingList(window);
  HWND hwnd = window.handle;
  // The window leaves the list before any position is looked up, so every iterator below refers to
  // the list without it and stays valid until the insert.
  std::erase(list, hwnd);
  // Children have no topmost band and no owner ordering. Both topmost requests therefore mean the
  // top of the siblings, and the extended style is left alone.
  if (window.parent) {
    if (after == HWND_BOTTOM) list.push_back(hwnd);
    else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) list.insert(list.begin(), hwnd);
    else list.insert(std::find(list.begin(), list.end(), after) + 1, hwnd);
    return;
  }
  if (after == HWND_TOPMOST) {
    window.exStyle |= WS_EX_TOPMOST;
    // The owned windows take the bit as well, because KeepOwnedAboveOwner carries along only those
    // in the same band as the window.
    for (HWND o : OwnedWindows(hwnd))
      if (std::shared_ptr<Window> w = FindWindowRecord(o)) w->exStyle |= WS_EX_TOPMOST;
    list.insert(list.begin(), hwnd);
  } else if (after == HWND_NOTOPMOST) {
    window.exStyle &= ~WS_EX_TOPMOST;
    for (HWND o : OwnedWindows(hwnd))
      if (std::shared_ptr<Window> w = FindWindowRecord(o)) w->exStyle &= ~WS_EX_TOPMOST;
    list.insert(TopOfBand(list, false), hwnd);
  } else if (after == HWND_BOTTOM) {
    // Going to the bottom means leaving the topmost band, so the bit is cleared before the band
    // comparisons in KeepOwnedAboveOwner.
    window.exStyle &= ~WS_EX_TOPMOST;
    list.push_back(hwnd);
  } else if (after == HWND_TOP) {
    list.insert(TopOfBand(list, IsTopmost(hwnd)), hwnd);
  } else {
    // One past `after` is directly below it. The addition needs `after` to be in the list, which
    // InsertAfterIsValid asks for when it requires a sibling.
    auto at = std::find(list.begin(), list.end(), after) + 1;
    // A window stays in its band: below the whole topmost band, or above
    // the whole normal band.
    auto bandStart = TopOfBand(list, false);
    // Take the list T1, T2, N1 with two topmost windows, so bandStart is 2. A normal window asked
    // to follow T1 would land at 1 and is moved to 2; a topmost one asked to follow N1 would land
    // at 3 and is also moved to 2.
    if (!IsTopmost(hwnd) && at < bandStart) at = bandStart;
    if (IsTopmost(hwnd) && at > bandStart) at = bandStart;
    list.insert(at, hwnd);
  }
  KeepOwnedAboveOwner(hwnd, moveOwned);
}

// Drops the parts of a request that would change nothing, as Windows does
// before it sends WM_WINDOWPOSCHANGING.
void Normalize(const Window &window, WINDOWPOS &pos) {
  // Negative sizes become zero before the comparison below, so asking for a width of -5 on a
  // window already 0 wide counts as no change of width.
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;
  // Showing a visible window or hiding a hidden one is dropped, so that the flag alone does not
  // cause a WM_WINDOWPOSCHANGED later.
  if (window.style & WS_VISIBLE) pos.flags &= ~SWP_SHOWWINDOW;
  else pos.flags &= ~SWP_HIDEWINDOW;
  if (pos.x == window.rect.left && pos.y == window.rect.top) pos.flags |= SWP_NOMOVE;
  if (pos.cx == WindowGeometryWidth(window.rect) && pos.cy == WindowGeometryHeight(window.rect)) pos.flags |= SWP_NOSIZE;
  // Children are never activated, and a top-level window that is already active needs no second
  // activation.
  if (window.parent || (window.style & WS_CHILD)) pos.flags |= SWP_NOACTIVATE;
  else if (GetActiveWindow() == window.handle) pos.flags |= SWP_NOACTIVATE;
  if (pos.flags & SWP_NOZORDER) return;
  const std::vector<HWND> &list = SiblingList(window);
  auto self = std::find(list.begin(), list.end(), window.handle);
  HWND after = pos.hwndInsertAfter;
  // Each kind of request has its own test for being in place already. HWND_TOP compares with the
  // top of the window's own band, a sibling must be the entry directly before this one, and
  // HWND_TOPMOST is never treated as unchanged, so it always goes through ApplyZOrder.
  bool unchanged = after == window.handle;
  if (after == HWND_TOP)
    unchanged = self == (window.parent ? list.begin() : TopOfBand(list, IsTopmost(window.handle)));
  else if (after == HWND_NOTOPMOST && !window.parent) unchanged = !IsTopmost(window.handle);
  else if (after == HWND_BOTTOM) unchanged = self + 1 == list.end() && !IsTopmost(window.handle);
  else if (after != HWND_TOPMOST && self != list.begin()) unchanged = *(self - 1) == after;
  if (unchanged) pos.flags |= SWP_NOZORDER;
}

// The parts of the request that name other windows must be siblings.
bool InsertAfterIsValid(const Window &window, HWND after) {
  // The four special values are not window handles and have to be accepted before the record
  // lookup.
  if (after == HWND_TOP || after == HWND_BOTTOM || after == HWND_TOPMOST || after == HWND_NOTOPMOST) return true;
  std::shared_ptr<Window> other = FindWindowRecord(after);
  // Top-level windows share a null parent, so they count as siblings of one another. A window
  // cannot be placed after itself, since ApplyZOrder takes it out of the list before searching.
  return other && other->parent == window.parent && other->handle != window.handle;
}

// The HDWP batches not yet ended.
std::map<uintptr_t, std::vector<WINDOWPOS>> &Batches() {
  // Keyed by the numeric value of the HDWP. An entry lasts until EndDeferWindowPos takes it or a
  // failed DeferWindowPos erases it.
  static std::map<uintptr_t, std::vector<WINDOWPOS>> batches;
  return batches;
}

}  // namespace

POINT ClientOrigin(HWND hwnd) {
  POINT origin{0, 0};
  // Each client rectangle is relative to the parent's client area, so the offsets add up along the
  // chain. A child client at (10, 20) in a top-level client at (108, 130) gives (118, 150). A
  // handle with no record gives (0, 0), the screen's own origin.
  for (std::shared_ptr<Window> w = FindWindowRecord(hwnd); w; w = FindWindowRecord(w->parent)) {
    origin.x += w->client.left;
    origin.y += w->client.top;
  }
  return origin;
}

// ---- GetWindowRect ----
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  RequireWindowThread("GetWindowRect");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  // The stored rectangle is in the parent's client coordinates. Adding the parent's client origin
  // turns it into screen coordinates, and for a top-level window that origin is (0, 0).
  POINT origin = ClientOrigin(window->parent);
  *lpRect = Offset(window->rect, origin.x, origin.y);
  return TRUE;
}

// ---- GetClientRect ----
BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  RequireWindowThread("GetClientRect");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  *lpRect = RECT{0, 0, WindowGeometryWidth(window->client), WindowGeometryHeight(window->client)};
  return TRUE;
}

// ---- ClientToScreen ----
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  RequireWindowThread("ClientToScreen");
  if (!WindowOrError(hWnd)) return FALSE;
  POINT origin = ClientOrigin(hWnd);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

// ---- ScreenToClient ----
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  RequireWindowThread("ScreenToClient");
  if (!WindowOrError(hWnd)) return FALSE;
  POINT origin = ClientOrigin(hWnd);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

// ---- MapWindowPoints ----
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
  RequireWindowThread("MapWindowPoints");
  if ((hWndFrom && !WindowOrError(hWndFrom)) || (hWndTo && !WindowOrError(hWndTo))) return 0;
  POINT from = ClientOrigin(hWndFrom);
  POINT to = ClientOrigin(hWndTo);
  // One offset serves all the points. From an origin of (100, 50) to one of (30, 70) it is (70,
  // -20), so the point (5, 5) becomes (75, -15).
  LONG dx = from.x - to.x;
  LONG dy = from.y - to.y;
  for (UINT i = 0; i < cPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  // An offset of (0, 0) also answers 0, the same as a failure. Clearing the last error lets the
  // caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The three steps of placing a window, so that a deferred batch can take
// each step for all its windows before the next: the question
// (WM_WINDOWPOSCHANGING), the new rectangles and z-order, and the repaint,
// activation and report (WM_WINDOWPOSCHANGED).
namespace {

// What one request carries from step to step. AskWindowPos fills pos, and ApplyWindowPos fills the
// three rectangles, so these mean nothing until it has returned true.
struct PlacedWindow {
  // The flags change on the way: Normalize adds the "nothing to do" bits, the window may edit
  // them, and ApplyWindowPos adds the client-area bits.
  WINDOWPOS pos;
  RECT oldRect;
  RECT oldClient;
  RECT newRect;
};

// Checks the request and asks the window; false when it cannot go on.
bool AskWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags, PlacedWindow &placed) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return false;
  // A bad sibling from the caller fails the whole request, before the window has been sent
  // anything.
  if (!(uFlags & SWP_NOZORDER) && !InsertAfterIsValid(*window, hWndInsertAfter)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  WINDOWPOS &pos = placed.pos;
  // The two client-area flags are results worked out in ApplyWindowPos, so the caller's values for
  // them are removed.
  pos = WINDOWPOS{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE)};
  // Unused coordinates get the current values. The handler then sees real numbers, and if it
  // clears SWP_NOMOVE or SWP_NOSIZE the fields are still usable.
  if (pos.flags & SWP_NOMOVE) pos.x = window->rect.left, pos.y = window->rect.top;
  if (pos.flags & SWP_NOSIZE) pos.cx = WindowGeometryWidth(window->rect), pos.cy = WindowGeometryHeight(window->rect);
  Normalize(*window, pos);
  if (!(pos.flags & SWP_NOSENDCHANGING)) {
    SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have destroyed the window. The shared pointer keeps the record readable, but
    // the request must stop.
    if (!IsWindow(hWnd)) return false;
    // The handler could have written another handle here, and the later steps find their window
    // through this field.
    pos.hwnd = hWnd;
    // A bad sibling from the handler costs only the z-order change; the move and resize still go
    // ahead.
    if (!(pos.flags & SWP_NOZORDER) && !InsertAfterIsValid(*window, pos.hwndInsertAfter)) pos.flags |= SWP_NOZORDER;
  }
  return true;
}

// Moves, sizes and restacks the window; false when it went meanwhile.
bool ApplyWindowPos(PlacedWindow &placed) {
  WINDOWPOS &pos = placed.pos;
  const HWND hWnd = pos.hwnd;
  std::shared_ptr<Window> window = FindWindowRecord(hWnd);
  if (!window) return false;
  placed.oldRect = window->rect;
  placed.oldClient = window->client;
  RECT newRect = placed.oldRect;
  if (!(pos.flags & SWP_NOMOVE)) newRect = Offset(newRect, pos.x - placed.oldRect.left, pos.y - placed.oldRect.top);
  if (!(pos.flags & SWP_NOSIZE)) {
    // The handler may have put a negative size in after Normalize ran, so the limit is applied
    // again.
    newRect.right = newRect.left + std::max(pos.cx, 0);
    newRect.bottom = newRect.top + std::max(pos.cy, 0);
  }
  // A pure move carries the client area along unchanged: a window going from (100, 100) to (150,
  // 120) shifts its client rectangle by 50 and 20, and no WM_NCCALCSIZE is needed.
  RECT newClient =
      Offset(placed.oldClient, newRect.left - placed.oldRect.left, newRect.top - placed.oldRect.top);
  // SWP_FRAMECHANGED forces the calculation at an unchanged size, because a different style can
  // give a different frame and so a different client area.
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{{newRect, placed.oldRect, placed.oldClient}, &pos};
    SendMessageA(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!IsWindow(hWnd)) return false;
    newClient = params.rgrc[0];
  }
  // Stored only after WM_NCCALCSIZE has been answered. Until then the record still holds the old
  // rectangles, which is what the handler sees if it asks.
  window->rect = newRect;
  window->client = newClient;
  placed.newRect = newRect;
  // These bits decide whether DefaultWindowPosChanged sends WM_SIZE and WM_MOVE. A wider window
  // whose client corner stays put gets WM_SIZE only.
  if (WindowGeometryWidth(newClient) == WindowGeometryWidth(placed.oldClient) && WindowGeometryHeight(newClient) == WindowGeometryHeight(placed.oldClient))
    pos.flags |= SWP_NOCLIENTSIZE;
  if (newClient.left == placed.oldClient.left && newClient.top == placed.oldClient.top) pos.flags |= SWP_NOCLIENTMOVE;
  if (!(pos.flags & SWP_NOZORDER)) ApplyZOrder(*window, pos.hwndInsertAfter, !(pos.flags & SWP_NOOWNERZORDER));
  if (pos.flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) window->style &= ~WS_VISIBLE;
  return true;
}

void RepaintPlacedWindow(const PlacedWindow &placed) {
  // In a batch, a message sent for an earlier window may have destroyed this one.
  if (IsWindow(placed.pos.hwnd))
    RepaintAfterWindowPos(placed.pos.hwnd, placed.oldRect, placed.oldClient, placed.pos.flags);
}

// Activates the window when asked and tells it where it now is.
void ReportWindowPos(PlacedWindow &placed) {
  WINDOWPOS &pos = placed.pos;
  const HWND hWnd = pos.hwnd;
  std::shared_ptr<Window> window = FindWindowRecord(hWnd);
  if (!window) return;
  // Activation comes before the report and needs WS_VISIBLE, which ApplyWindowPos has already
  // updated. A window placed while hidden is therefore not activated.
  if (!(pos.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && (window->style & WS_VISIBLE)) SetActiveWindow(hWnd);
  if (!IsWindow(hWnd)) return;
  constexpr UINT kNoChange = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;
  // The report is skipped only when all five "no change" bits are set and the window was neither
  // shown, hidden nor given a new frame.
  if ((pos.flags & kNoChange) != kNoChange || (pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) {
    // The report gives the resulting window rectangle, not the numbers that were asked for.
    pos.x = placed.newRect.left;
    pos.y = placed.newRect.top;
    pos.cx = WindowGeometryWidth(placed.newRect);
    pos.cy = WindowGeometryHeight(placed.newRect);
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  // Done last, once the window has its hidden style and has been told, and only if it survived the
  // report.
  if ((pos.flags & SWP_HIDEWINDOW) && IsWindow(hWnd)) MoveFocusFromHidden(hWnd);
}

}  // namespace

// ---- SetWindowPos ----
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  RequireWindowThread("SetWindowPos");
  PlacedWindow placed{};
  if (!AskWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags, placed)) return FALSE;
  if (!ApplyWindowPos(placed)) return FALSE;
  RepaintPlacedWindow(placed);
  ReportWindowPos(placed);
  return TRUE;
}

void DefaultWindowPosChanging(HWND hwnd, WINDOWPOS &pos) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  // Only a restored window with a sizing frame is limited. Minimised and maximised sizes are set
  // by ShowWindow and may lie outside the tracking range.
  if (!window || (pos.flags & SWP_NOSIZE) || !(window->style & WS_THICKFRAME) ||
      (window->style & (WS_MINIMIZE | WS_MAXIMIZE)))
    return;
  const MINMAXINFO limits = AskMinMaxInfo(hwnd, *window);
  // std::clamp requires its lower bound not to exceed the upper one, and the window may answer
  // otherwise. With a minimum of 200 and a maximum of 100 the upper bound becomes 200, so the
  // minimum wins.
  pos.cx = std::clamp<int>(pos.cx, limits.ptMinTrackSize.x, std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
  pos.cy = std::clamp<int>(pos.cy, limits.ptMinTrackSize.y, std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
}

void DefaultWindowPosChanged(HWND hwnd, const WINDOWPOS &pos) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return;
  if (!(pos.flags & SWP_NOCLIENTMOVE))
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window->client.left, window->client.top));
  // The WM_MOVE handler may have destroyed the window. If it only moved or resized it, the size
  // sent below is the current one, since it is read from the record afterwards.
  if (!(pos.flags & SWP_NOCLIENTSIZE) && IsWindow(hwnd)) {
    WPARAM kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                  : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
    SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(WindowGeometryWidth(window->client), WindowGeometryHeight(window->client)));
  }
}

// ---- MoveWindow ----
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// ---- BringWindowToTop ----
BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- BeginDeferWindowPos ----
HDWP BeginDeferWindowPos(int nNumWindows) {
  RequireWindowThread("BeginDeferWindowPos");
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Handles run 4, 8, 12 and so on, so a new one is not null and a null HDWP finds no batch.
  static uintptr_t next = 0;
  next += 4;
  // The count only reserves room; a batch may take more requests than announced.
  Batches()[next].reserve(static_cast<size_t>(nNumWindows));
  return reinterpret_cast<HDWP>(next);
}

// ---- DeferWindowPos ----
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
  RequireWindowThread("DeferWindowPos");
  auto batch = Batches().find(reinterpret_cast<uintptr_t>(hWinPosInfo));
  if (batch == Batches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!WindowOrError(hWnd)) {
    // The whole batch is dropped, so the requests already gathered are not carried out and the old
    // handle is no longer accepted.
    Batches().erase(batch);
    return nullptr;
  }
  batch->second.push_back(WINDOWPOS{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

// ---- EndDeferWindowPos ----
BOOL EndDeferWindowPos(HDWP hWinPosInfo) {
  RequireWindowThread("EndDeferWindowPos");
  auto batch = Batches().find(reinterpret_cast<uintptr_t>(hWinPosInfo));
  if (batch == Batches().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The batch leaves the map before any message is sent, because handlers may begin, extend or end
  // batches themselves.
  std::vector<WINDOWPOS> requests = std::move(batch->second);
  Batches().erase(batch);
  // One pass: every window is asked, then all move together, then each
  // repaints and hears where it is, seeing the others already in place.
  BOOL ok = TRUE;
  std::vector<PlacedWindow> placed;
  for (const WINDOWPOS &r : requests) {
    PlacedWindow one{};
    // A request that fails here or in the next step makes the answer FALSE but does not stop the
    // other windows from being placed.
    if (IsWindow(r.hwnd) && AskWindowPos(r.hwnd, r.hwndInsertAfter, r.x, r.y, r.cx, r.cy, r.flags, one))
      placed.push_back(one);
    else
      ok = FALSE;
  }
  std::vector<PlacedWindow> applied;
  for (PlacedWindow &one : placed)
    if (ApplyWindowPos(one)) applied.push_back(one);
    else ok = FALSE;
  for (const PlacedWindow &one : applied) RepaintPlacedWindow(one);
  for (PlacedWindow &one : applied) ReportWindowPos(one);
  return ok;
}

// ---- ShowWindow ----
BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  RequireWindowThread("ShowWindow");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  const BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
  const bool isChild = window->parent != nullptr;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE;
  RECT target = window->rect;
  const bool minimised = window->style & WS_MINIMIZE;
  const bool maximised = window->style & WS_MAXIMIZE;
  // Uses the state from before the switch. Going from maximised to minimised therefore keeps the
  // earlier normal rectangle and does not record the maximised one.
  auto saveNormal = [&] {
    if (!minimised && !maximised) window->normalRect = window->rect;
  };
  switch (nCmdShow) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: {
      flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      if (nCmdShow != SW_SHOWMINIMIZED) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      saveNormal();
      RECT area = ParentArea(*window);
      // A minimised position of (-1, -1) means none has been set. The default is then the bottom
      // left: in an area 600 high with a minimised height of 30, the top is at 570.
      POINT at = window->minPosition.x != -1 || window->minPosition.y != -1
                     ? window->minPosition
                     : POINT{area.left, area.bottom - GetSystemMetrics(SM_CYMINIMIZED)};
      target = RECT{at.x, at.y, at.x + GetSystemMetrics(SM_CXMINIMIZED), at.y + GetSystemMetrics(SM_CYMINIMIZED)};
      // The style changes before SetWindowPos runs, so the messages it sends find the new state:
      // DefaultWindowPosChanging leaves the size alone and WM_SIZE reports SIZE_MINIMIZED.
      window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      break;
    }
    case SW_SHOWMAXIMIZED: {
      flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      saveNormal();
      const MINMAXINFO limits = AskMinMaxInfo(hWnd, *window);
      // AskMinMaxInfo sent a message, and its handler may have destroyed the window.
      if (!IsWindow(hWnd)) return FALSE;
      const RECT area = ParentArea(*window);
      target = RECT{area.left + limits.ptMaxPosition.x, area.top + limits.ptMaxPosition.y,
                    area.left + limits.ptMaxPosition.x + limits.ptMaxSize.x,
                    area.top + limits.ptMaxPosition.y + limits.ptMaxSize.y};
      window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      window->maxPosition = POINT{target.left, target.top};
      break;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      flags = SWP_SHOWWINDOW;
      if (nCmdShow == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      // Leaving either state brings back the saved rectangle and has the frame worked out again. A
      // window already restored keeps its place and is only shown.
      if (minimised || maximised) {
        target = window->normalRect;
        window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        flags |= SWP_FRAMECHANGED;
      } else {
        flags |= SWP_NOSIZE | SWP_NOMOVE;
      }
      break;
    case SW_SHOW:
      flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
      break;
    case SW_SHOWNA:
      flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // Showing a child neither activates it nor moves it among its siblings, whichever command was
  // given.
  if (isChild) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  const bool showing = nCmdShow != SW_HIDE;
  // WM_SHOWWINDOW goes out before WS_VISIBLE changes, and only for a real change. Minimising a
  // window that is already visible does not send it.
  if (showing != static_cast<bool>(wasVisible)) {
    SendMessageA(hWnd, WM_SHOWWINDOW, showing ? TRUE : FALSE, 0);
    if (!IsWindow(hWnd)) return wasVisible;
  }
  SetWindowPos(hWnd, HWND_TOP, target.left, target.top, WindowGeometryWidth(target), WindowGeometryHeight(target), flags);
  return wasVisible;
}

// ---- IsWindowVisible ----
BOOL IsWindowVisible(HWND hWnd) {
  RequireWindowThread("IsWindowVisible");
  std::shared_ptr<Window> window = FindWindowRecord(hWnd);
  // Without this test a handle with no record would skip the loop and be answered TRUE.
  if (!window) return FALSE;
  for (; window; window = FindWindowRecord(window->parent))
    if (!(window->style & WS_VISIBLE)) return FALSE;
  return TRUE;
}

// ---- IsIconic ----
BOOL IsIconic(HWND hWnd) {
  RequireWindowThread("IsIconic");
  std::shared_ptr<Window> window = FindWindowRecord(hWnd);
  return window && (window->style & WS_MINIMIZE);
}

// ---- IsZoomed ----
BOOL IsZoomed(HWND hWnd) {
  RequireWindowThread("IsZoomed");
  std::shared_ptr<Window> window = FindWindowRecord(hWnd);
  return window && (window->style & WS_MAXIMIZE);
}

// ---- GetWindowPlacement ----
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *lpwndpl) {
  RequireWindowThread("GetWindowPlacement");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  const bool restored = !(window->style & (WS_MINIMIZE | WS_MAXIMIZE));
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  lpwndpl->showCmd = !(window->style & WS_VISIBLE)        ? SW_HIDE
                     : (window->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                     : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = window->minPosition;
  lpwndpl->ptMaxPosition = window->maxPosition;
  // normalRect is refreshed when the window leaves the restored state, so for a restored window
  // the current rectangle is the one to give.
  lpwndpl->rcNormalPosition = restored ? window->rect : window->normalRect;
  return TRUE;
}

// ---- SetWindowPlacement ----
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT *lpwndpl) {
  RequireWindowThread("SetWindowPlacement");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return FALSE;
  if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpwndpl->flags & WPF_SETMINPOSITION) window->minPosition = lpwndpl->ptMinPosition;
  // Saved even when the window is minimised or maximised now, so that a later restore, including
  // the ShowWindow call below, goes to this rectangle.
  window->normalRect = lpwndpl->rcNormalPosition;
  // A restored window has to be moved here, because ShowWindow does not use normalRect when there
  // is no minimised or maximised state to leave.
  if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    const RECT &r = lpwndpl->rcNormalPosition;
    SetWindowPos(hWnd, nullptr, r.left, r.top, WindowGeometryWidth(r), WindowGeometryHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
  return TRUE;
}

void LinkWindow(HWND hwnd) {
  // The window must have a record and must not be in the list yet, or it would be listed twice.
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  std::vector<HWND> &list = SiblingList(*window);
  if (window->parent) list.push_back(hwnd);
  else list.insert(TopOfBand(list, IsTopmost(hwnd)), hwnd);
}

void PlaceNewWindow(HWND hwnd, int x, int y, int cx, int cy) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  LinkWindow(hwnd);
  if (!window->parent) {
    // For a top-level window a default x makes y 0 as well, whatever y was, and a default cx
    // replaces cy too. On a 1600 by 1200 screen the default size is 1200 by 900.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) {
      cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    // A child has no default size to fall back on, so it starts empty.
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  window->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  // Gives the window a normal rectangle from the start, before any show command has saved one.
  window->normalRect = window->rect;
}

void SendSizeAndMove(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return;
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WindowGeometryWidth(window->client), WindowGeometryHeight(window->client)));
  // The WM_SIZE handler may destroy the window, so the handle is tested before the second message.
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(window->client.left, window->client.top));
}

void UnlinkWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  // The sibling list is found through the record, so this has to run while the record still
  // exists; without one it does nothing.
  if (window) std::erase(SiblingList(*window), hwnd);
}

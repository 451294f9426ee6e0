// Update regions, the paint order, BeginPaint and EndPaint, RedrawWindow and
// its short forms, WM_SETREDRAW, LockWindowUpdate, and what moves and shows
// leave to repaint.
#include "platform/win32/user/paint.h"

#include <vector>

#include "platform/win32/gdi/objects.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

bool Owed(const Window &w) { return !w.update.Empty() || w.internalPaint; }

// Whether the window's owed paints may be delivered now.
bool Deliverable(HWND hwnd) { return DrawsNow(hwnd) && !AwaitsExposure(hwnd); }

// Painting on demand: a paint that painting at once would deliver now waits
// for the tree's exposure instead; answers whether it does.
bool Defer(Window &w) {
  if (!DrawsNow(w.handle) || !AwaitsExposure(w.handle)) return false;
  w.deferred.Unite(w.update);
  w.deferredErase = w.deferredErase || w.erase;
  return true;
}

bool ReachesChildren(const Window &w, UINT flags) {
  if (flags & RDW_ALLCHILDREN) return true;
  return !(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN);
}

// A window's children in paint order: top first, the WS_EX_TRANSPARENT ones
// after the rest, so that they paint over them.
std::vector<HWND> ChildrenInPaintOrder(const Window &w) {
  std::vector<HWND> order;
  for (bool transparent : {false, true})
    for (HWND child : w.children) {
      std::shared_ptr<Window> c = FindWindowRecord(child);
      if (c && ((c->exStyle & WS_EX_TRANSPARENT) != 0) == transparent) order.push_back(child);
    }
  return order;
}

// The windows of a tree in paint order: each window before its children.
void AppendPaintOrder(HWND hwnd, std::vector<HWND> &order) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return;
  order.push_back(hwnd);
  for (HWND child : ChildrenInPaintOrder(*w)) AppendPaintOrder(child, order);
}

bool RedrawOff(HWND hwnd) {
  for (std::shared_ptr<Window> x = FindWindowRecord(hwnd); x; x = FindWindowRecord(x->parent))
    if (x->redrawOff) return true;
  return false;
}

std::vector<HWND> PaintOrder() {
  std::vector<HWND> order;
  for (HWND top : TopLevelWindows()) AppendPaintOrder(top, order);
  return order;
}

// Changes one window's update state as the flags say, then its children's
// as the rule picks them. `area` is in the window's own window coordinates.
void Apply(Window &w, Region area, UINT flags) {
  if (!(w.style & WS_VISIBLE)) return;
  area.Intersect(Region(WindowBox(w)));
  const bool wasOwed = Owed(w);
  const bool redrawOff = RedrawOff(w.handle);
  if ((flags & RDW_INVALIDATE) && !redrawOff && !area.Empty()) {
    w.update.Unite(area);
    if (flags & RDW_ERASE) w.erase = true;
  }
  if ((flags & RDW_INTERNALPAINT) && !redrawOff) w.internalPaint = true;
  if (flags & RDW_VALIDATE) {
    w.update.Subtract(area);
    if ((flags & RDW_NOFRAME)) {
      Region frame(WindowBox(w));
      frame.Subtract(Region(ClientBox(w)));
      w.update.Subtract(frame);
    }
    if ((flags & RDW_NOERASE) || w.update.Empty()) w.erase = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w.internalPaint = false;
  if (!wasOwed && Owed(w)) NoteArrival(QS_PAINT);
  if (!ReachesChildren(w, flags)) return;
  const RECT client = ClientBox(w);
  Region inClient = area;
  inClient.Intersect(Region(client));
  for (HWND child : std::vector<HWND>(w.children)) {
    std::shared_ptr<Window> c = FindWindowRecord(child);
    if (!c) continue;
    Region part = inClient;
    part.Offset(-(client.left + c->rect.left), -(client.top + c->rect.top));
    // A child's frame belongs to it: the parent's RDW_FRAME is not needed
    // to reach it.
    Apply(*c, part, flags);
  }
}

// Sends WM_NCPAINT when the frame is invalid, and takes the frame out of
// the update region.
void PaintFrameIfOwed(HWND hwnd) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return;
  Region frame = w->update;
  frame.Subtract(Region(ClientBox(*w)));
  if (frame.Empty()) return;
  Region all(WindowBox(*w));
  all.Subtract(Region(ClientBox(*w)));
  w->update.Subtract(all);
  SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

// Sends the owed WM_ERASEBKGND with a DC kept to the update region; answers
// whether the background was erased.
bool EraseIfOwed(HWND hwnd) {
  ExposeForDrawing(hwnd);
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w || !w->erase) return false;
  w->erase = false;
  Region limit = w->update;
  limit.Intersect(Region(ClientBox(*w)));
  HDC dc = WindowDC(hwnd, false, &limit);
  bool erased = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  ReleaseDC(hwnd, dc);
  return erased;
}

// The update state of the window and (as the rule picks them) its children
// is dealt with now: WM_NCPAINT and WM_ERASEBKGND, and with `paint` WM_PAINT.
void UpdateNow(HWND hwnd, UINT flags, bool paint) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return;
  if (Owed(*w) && !Defer(*w) && DrawsNow(hwnd)) {
    if (paint) {
      SendMessageA(hwnd, WM_PAINT, 0, 0);
    } else {
      PaintFrameIfOwed(hwnd);
      EraseIfOwed(hwnd);
    }
  }
  w = FindWindowRecord(hwnd);
  if (!w || !ReachesChildren(*w, flags)) return;
  for (HWND child : ChildrenInPaintOrder(*w)) UpdateNow(child, flags, paint);
}

}  // namespace

void RedrawArea(HWND hwnd, const Region &given, bool windowCoordinates, UINT flags) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w) return;
  Region area = given;
  const RECT client = ClientBox(*w);
  if (!windowCoordinates) {
    area.Offset(client.left, client.top);
    if (!(flags & RDW_FRAME)) area.Intersect(Region(client));
  }
  Apply(*w, area, flags);
  // Transparent siblings are painted over this window: they repaint where
  // they overlap what it repaints.
  if ((flags & RDW_INVALIDATE) && w->parent && !RedrawOff(hwnd)) {
    if (std::shared_ptr<Window> parent = FindWindowRecord(w->parent)) {
      for (HWND sibling : std::vector<HWND>(parent->children)) {
        std::shared_ptr<Window> s = FindWindowRecord(sibling);
        if (!s || sibling == hwnd || !(s->exStyle & WS_EX_TRANSPARENT)) continue;
        Region part = area;
        part.Offset(w->rect.left - s->rect.left, w->rect.top - s->rect.top);
        Apply(*s, part, RDW_INVALIDATE | (flags & RDW_ERASE));
      }
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateNow(hwnd, flags, (flags & RDW_UPDATENOW) != 0);
}

bool TakePaint(const MessageFilter &filter, MSG *msg) {
  for (HWND hwnd : PaintOrder()) {
    std::shared_ptr<Window> w = FindWindowRecord(hwnd);
    if (w && Owed(*w) && DrawsNow(hwnd) && filter.Matches(hwnd, WM_PAINT) && !Defer(*w)) {
      *msg = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
      return true;
    }
  }
  return false;
}

bool PaintPending() {
  for (HWND hwnd : PaintOrder()) {
    std::shared_ptr<Window> w = FindWindowRecord(hwnd);
    if (w && Owed(*w) && Deliverable(hwnd)) return true;
  }
  return false;
}

void RepaintAfterWindowPos(HWND hwnd, const RECT &oldRect, const RECT &oldClient, UINT flags) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w || (flags & SWP_NOREDRAW)) return;
  constexpr UINT kEverything = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
  const Region whole(WindowBox(*w));
  // What the window covered in its parent and no longer covers: the parent
  // and the siblings there repaint (a top-level window has its own surface).
  auto uncover = [&](const Region &area) {
    if (w->parent) RedrawArea(w->parent, area, false, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  };
  if (flags & SWP_HIDEWINDOW) {
    uncover(Region(oldRect));
    return;
  }
  if (flags & SWP_SHOWWINDOW) {
    RedrawArea(hwnd, whole, true, kEverything);
    return;
  }
  if (!(w->style & WS_VISIBLE)) return;
  const bool sized = !(flags & SWP_NOSIZE);
  if (!w->parent) {
    // A new size gives the top-level window a new, blank surface.
    if (sized || (flags & SWP_FRAMECHANGED)) RedrawArea(hwnd, whole, true, kEverything);
    return;
  }
  const bool moved = !(flags & SWP_NOMOVE) || !(flags & SWP_NOCLIENTMOVE);
  const bool restacked = !(flags & SWP_NOZORDER);
  if (!moved && !sized && !restacked && !(flags & SWP_FRAMECHANGED)) return;
  // A window lowered in z-order lets the siblings now above it paint over
  // it: the whole old place repaints then.
  Region uncovered(oldRect);
  if (!restacked) uncovered.Subtract(Region(w->rect));
  uncover(uncovered);
  const UINT classStyle = w->windowClass ? w->windowClass->style : 0;
  const bool widthChanged = (oldRect.right - oldRect.left) != (w->rect.right - w->rect.left);
  const bool heightChanged = (oldRect.bottom - oldRect.top) != (w->rect.bottom - w->rect.top);
  const bool redrawAll = moved || restacked || (flags & SWP_FRAMECHANGED) ||
                         ((classStyle & CS_HREDRAW) && widthChanged) || ((classStyle & CS_VREDRAW) && heightChanged);
  if (redrawAll) {
    RedrawArea(hwnd, whole, true, kEverything);
    return;
  }
  // Sized in place: the pixels of the old client area are still right; the
  // frame and the new parts are not.
  Region fresh = whole;
  fresh.Subtract(Region(RECT{oldClient.left - oldRect.left, oldClient.top - oldRect.top,
                             oldClient.right - oldRect.left, oldClient.bottom - oldRect.top}));
  RedrawArea(hwnd, fresh, true, kEverything);
}

void ExposeWindowTree(HWND hwnd) {
  std::shared_ptr<Window> top = FindWindowRecord(TopLevelWindow(hwnd));
  if (!top || top->exposed) return;
  top->exposed = true;
  std::vector<HWND> tree;
  AppendPaintOrder(top->handle, tree);
  for (HWND member : tree) {
    std::shared_ptr<Window> w = FindWindowRecord(member);
    if (!w || (w->deferred.Empty() && !w->deferredErase)) continue;
    w->deferred.Intersect(Region(WindowBox(*w)));
    w->update.Unite(w->deferred);
    w->erase = w->erase || w->deferredErase;
    w->deferred = Region();
    w->deferredErase = false;
  }
  UpdateNow(top->handle, RDW_ALLCHILDREN, true);
}

void ExposeForDrawing(HWND hwnd) {
  if (AwaitsExposure(hwnd) && DrawsNow(hwnd)) ExposeWindowTree(hwnd);
}

bool FrameDrawsNow(HWND hwnd) {
  if (!DrawsNow(hwnd)) return false;
  if (!AwaitsExposure(hwnd)) return true;
  if (std::shared_ptr<Window> w = FindWindowRecord(hwnd)) {
    Region frame(WindowBox(*w));
    frame.Subtract(Region(ClientBox(*w)));
    w->update.Unite(frame);
    w->deferred.Unite(frame);
  }
  return false;
}

void ForgetWindowPainting(HWND hwnd) {
  ForgetWindowDCs(hwnd);
  ForgetCaretOwner(hwnd);
  if (LockedWindow() == hwnd) LockedWindow() = nullptr;
}

LRESULT DefaultPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
  return 0;
}

// The class brush: a brush handle, or a system colour index + 1.
LRESULT DefaultEraseBackground(HWND hwnd, HDC hdc) {
  auto value = static_cast<uintptr_t>(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND));
  if (!value || !hdc) return 0;
  RECT client;
  GetClientRect(hwnd, &client);
  if (value <= COLOR_INFOBK + 1) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
    FillRect(hdc, &client, brush);
    DeleteObject(brush);
  } else {
    FillRect(hdc, &client, reinterpret_cast<HBRUSH>(value));
  }
  return 1;
}

LRESULT DefaultSetRedraw(HWND hwnd, BOOL redraw) {
  if (std::shared_ptr<Window> w = FindWindowRecord(hwnd)) w->redrawOff = !redraw;
  return 0;
}

// ---- BeginPaint ----
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  RequireWindowThread("BeginPaint");
  if (!WindowOrError(hWnd) || !lpPaint) return nullptr;
  ExposeForDrawing(hWnd);
  PaintFrameIfOwed(hWnd);
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) return nullptr;
  const RECT client = ClientBox(*w);
  Region limit = w->update;
  limit.Intersect(Region(client));
  const bool owedErase = w->erase;
  w->update = Region();
  w->internalPaint = false;
  w->erase = false;
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = WindowDC(hWnd, false, &limit);
  Region box = limit;
  box.Offset(-client.left, -client.top);
  lpPaint->rcPaint = box.Empty() ? RECT{0, 0, 0, 0} : box.Box();
  lpPaint->fErase = TRUE;
  if (owedErase)
    lpPaint->fErase = !SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(lpPaint->hdc), 0);
  else
    lpPaint->fErase = FALSE;
  return lpPaint->hdc;
}

// ---- EndPaint ----
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint) {
  RequireWindowThread("EndPaint");
  if (!lpPaint) return FALSE;
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

// ---- InvalidateRect ----
BOOL InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase) {
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

// ---- InvalidateRgn ----
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

// ---- ValidateRect ----
BOOL ValidateRect(HWND hWnd, const RECT *lpRect) {
  return RedrawWindow(hWnd, lpRect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

// ---- ValidateRgn ----
BOOL ValidateRgn(HWND hWnd, HRGN hRgn) { return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE | RDW_NOCHILDREN); }

// ---- GetUpdateRect ----
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  RequireWindowThread("GetUpdateRect");
  if (!WindowOrError(hWnd)) return FALSE;
  if (bErase) EraseIfOwed(hWnd);
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) return FALSE;
  const RECT client = ClientBox(*w);
  Region part = w->update;
  part.Intersect(Region(client));
  part.Offset(-client.left, -client.top);
  if (lpRect) *lpRect = part.Empty() ? RECT{0, 0, 0, 0} : part.Box();
  return !part.Empty();
}

// ---- GetUpdateRgn ----
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  RequireWindowThread("GetUpdateRgn");
  if (!WindowOrError(hWnd)) return ERROR;
  if (bErase) EraseIfOwed(hWnd);
  std::shared_ptr<Window> w = FindWindowRecord(hWnd);
  if (!w) return ERROR;
  const RECT client = ClientBox(*w);
  Region part = w->update;
  part.Intersect(Region(client));
  part.Offset(-client.left, -client.top);
  std::shared_ptr<RegionObject> region = FindObjectOf<RegionObject>(hRgn, OBJ_REGION);
  if (!region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  region->region = part;
  return part.Complexity();
}

// ---- RedrawWindow ----
BOOL RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  RequireWindowThread("RedrawWindow");
  std::shared_ptr<Window> w = WindowOrError(hWnd);
  if (!w) return FALSE;
  Region area;
  bool windowCoordinates = false;
  if (hrgnUpdate) {
    std::shared_ptr<RegionObject> region = FindObjectOf<RegionObject>(hrgnUpdate, OBJ_REGION);
    if (!region) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    area = region->region;
  } else if (lprcUpdate) {
    area = Region(*lprcUpdate);
  } else {
    area = Region((flags & RDW_FRAME) ? WindowBox(*w) : ClientBox(*w));
    windowCoordinates = true;
  }
  RedrawArea(hWnd, area, windowCoordinates, flags);
  return TRUE;
}

// ---- UpdateWindow ----
BOOL UpdateWindow(HWND hWnd) { return RedrawWindow(hWnd, nullptr, nullptr, RDW_UPDATENOW); }

// ---- LockWindowUpdate ----
BOOL LockWindowUpdate(HWND hWndLock) {
  RequireWindowThread("LockWindowUpdate");
  if (!hWndLock) {
    LockedWindow() = nullptr;
    if (PaintPending()) NoteArrival(QS_PAINT);
    return TRUE;
  }
  if (!WindowOrError(hWndLock)) return FALSE;
  if (LockedWindow() && IsWindow(LockedWindow())) return FALSE;
  LockedWindow() = hWndLock;
  return TRUE;
}

// The tracker's look, hit testing and tracking loop.
#include "platform/mfc/rect_tracker.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr int kTrackerFrame = 1;  // the inverted rectangle's line width

// The edges a handle moves: left, top, right, bottom.
struct TrackerEdges {
  bool left, top, right, bottom;
};
// Indexed by the hit codes 0 to 8, so the order must match TrackerHit. The last entry, the middle,
// moves all four edges and so shifts the rectangle without resizing it.
constexpr TrackerEdges kTrackerHandleEdges[9] = {
    {true, true, false, false},  {false, true, true, false}, {false, false, true, true},
    {true, false, false, true},  {false, true, false, false}, {false, false, true, false},
    {false, false, false, true}, {true, false, false, false}, {true, true, true, true},
};

// Under a ManualClock, TrackHandle lets a registered modal driver supply input when the queue is
// empty, where GetMessageA would otherwise block.
bool TrackerUnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

// The dithered brush the moving rectangle is inverted with.
HBRUSH TrackerHalftoneBrush() {
  // Made on the first call and then shared by every drag, so callers must not delete it. The
  // bitmap can go at once because a pattern brush does not depend on it after creation.
  static HBRUSH brush = [] {
    static const WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH made = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return made;
  }();
  return brush;
}

}  // namespace

// Bit n stands for handle n, so 0x50 is top and bottom and 0xA0 is right and left. With the
// default handle size of 7, a middle handle appears only from 22 units of length. The absolute
// value covers a rectangle whose edges have crossed.
UINT CRectTracker::GetHandleMask() const {
  UINT mask = 0x0F;  // the corners always
  const CRect r = m_rect;
  const int room = m_nHandleSize * 3;
  if (std::abs(r.Width()) > room) mask |= 0x50;  // top and bottom middles
  if (std::abs(r.Height()) > room) mask |= 0xA0;  // left and right middles
  return mask;
}

// With size 7 and a left edge at 10, the left handles span 10 to 17 inside, or 3 to 10 outside. On
// the right the sign of the offset works the other way and moves the box outwards too. If both
// resize styles are set, outside wins. An unknown handle gives an empty rectangle.
CRect CRectTracker::HandleRect(int nHandle) const {
  CRect r = m_rect;
  r.NormalizeRect();
  const int size = m_nHandleSize;
  // Inside handles lie within the rectangle, outside ones just beyond it.
  const int in = (m_nStyle & resizeOutside) ? -size : 0;
  int x = 0, y = 0;
  switch (nHandle) {
    case hitTopLeft: x = r.left + in; y = r.top + in; break;
    case hitTopRight: x = r.right - size - in; y = r.top + in; break;
    case hitBottomRight: x = r.right - size - in; y = r.bottom - size - in; break;
    case hitBottomLeft: x = r.left + in; y = r.bottom - size - in; break;
    case hitTop: x = r.left + (r.Width() - size) / 2; y = r.top + in; break;
    case hitRight: x = r.right - size - in; y = r.top + (r.Height() - size) / 2; break;
    case hitBottom: x = r.left + (r.Width() - size) / 2; y = r.bottom - size - in; break;
    case hitLeft: x = r.left + in; y = r.top + (r.Height() - size) / 2; break;
    default: return CRect();
  }
  return CRect(x, y, x + size, y + size);
}

void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const {
  CRect r = m_rect;
  r.NormalizeRect();
  int grow = 0;
  if (m_nStyle & resizeOutside) grow = m_nHandleSize;
  // Border and outside handles share the same margin, so the larger is taken, not the sum.
  if (m_nStyle & hatchedBorder) grow = std::max(grow, m_nHandleSize);
  r.InflateRect(grow, grow);
  *lpTrueRect = r;
}

void CRectTracker::Draw(CDC *pDC) const {
  HDC dc = pDC->GetSafeHdc();
  const int saved = SaveDC(dc);
  CRect r = m_rect;
  r.NormalizeRect();
  if (m_nStyle & (solidLine | dottedLine)) {
    // Dotted wins when both line styles are set.
    HPEN pen = CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkColor(dc, RGB(255, 255, 255));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // Restoring first takes the pen out of the DC, as a selected pen must not be deleted.
    // RestoreDC also discards the saved level, so SaveDC makes it again at the same number and the
    // later RestoreDC calls can keep using saved.
    RestoreDC(dc, saved);
    DeleteObject(pen);
    SaveDC(dc);
  }
  if (m_nStyle & (hatchedBorder | hatchInside)) {
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    if (m_nStyle & hatchInside) {
      SelectObject(dc, hatch);
      PatBlt(dc, r.left, r.top, r.Width(), r.Height(), 0x00A000C9 /* DPa: the hatch's black over the window */);
    }
    if (m_nStyle & hatchedBorder) {
      CRect outer = r;
      outer.InflateRect(m_nHandleSize, m_nHandleSize);
      // The top and bottom bands include the corners and the side bands run only between them, so
      // no part of the border is painted twice.
      const CRect bands[4] = {CRect(outer.left, outer.top, outer.right, r.top),
                              CRect(outer.left, r.bottom, outer.right, outer.bottom),
                              CRect(outer.left, r.top, r.left, r.bottom), CRect(r.right, r.top, outer.right, r.bottom)};
      for (const CRect &band : bands) FillRect(dc, &band, hatch);
    }
    RestoreDC(dc, saved);
    DeleteObject(hatch);
    SaveDC(dc);
  }
  if (m_nStyle & (resizeInside | resizeOutside)) {
    const UINT mask = GetHandleMask();
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int handle = 0; handle < 8; ++handle)
      if (mask & (1u << handle)) {
        const CRect box = HandleRect(handle);
        FillRect(dc, &box, black);
      }
  }
  RestoreDC(dc, saved);
}

// Handles are tested before the body, because inside handles lie within it and would otherwise be
// reported as the middle. The same mask as in Draw is used, so a handle that is not shown cannot
// be hit. A hatched border counts as the middle and can be dragged.
int CRectTracker::HitTest(CPoint point) const {
  if (m_nStyle & (resizeInside | resizeOutside)) {
    const UINT mask = GetHandleMask();
    for (int handle = 0; handle < 8; ++handle)
      if ((mask & (1u << handle)) && HandleRect(handle).PtInRect(point)) return handle;
  }
  CRect r = m_rect;
  r.NormalizeRect();
  if (m_nStyle & hatchedBorder) r.InflateRect(m_nHandleSize, m_nHandleSize);
  return r.PtInRect(point) ? hitMiddle : hitNothing;
}

BOOL CRectTracker::SetCursor(CWnd *pWnd, UINT nHitTest) const {
  // nHitTest is the window's hit code, not a TrackerHit; outside the client area the caller is
  // left to choose the pointer.
  if (nHitTest != HTCLIENT || !pWnd) return FALSE;
  CPoint point;
  ::GetCursorPos(&point);
  pWnd->ScreenToClient(&point);
  const int hit = HitTest(point);
  if (hit == hitNothing) return FALSE;
  // Indexed by the hit code, so the order must match TrackerHit. Opposite handles share a shape.
  LPCSTR shapes[9] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                      IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
  ::SetCursor(::LoadCursorA(nullptr, shapes[hit]));
  return TRUE;
}

void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd *, CDC *pDC, CWnd *) {
  CRect r(*lpRect);
  r.NormalizeRect();
  HDC dc = pDC->GetSafeHdc();
  HGDIOBJ old = SelectObject(dc, TrackerHalftoneBrush());
  // At two units or less in either direction, opposite sides would meet or overlap, and inverting
  // twice would cancel out. One block is inverted instead, at least one unit wide and high so that
  // an empty rectangle still shows.
  if (r.Width() <= 2 * kTrackerFrame || r.Height() <= 2 * kTrackerFrame) {
    PatBlt(dc, r.left, r.top, std::max<LONG>(r.Width(), 1), std::max<LONG>(r.Height(), 1), PATINVERT);
  } else {
    PatBlt(dc, r.left, r.top, r.Width(), kTrackerFrame, PATINVERT);
    PatBlt(dc, r.left, r.bottom - kTrackerFrame, r.Width(), kTrackerFrame, PATINVERT);
    // The side strips leave out the rows the top and bottom strips already cover, so each corner
    // is inverted exactly once.
    PatBlt(dc, r.left, r.top + kTrackerFrame, kTrackerFrame, r.Height() - 2 * kTrackerFrame, PATINVERT);
    PatBlt(dc, r.right - kTrackerFrame, r.top + kTrackerFrame, kTrackerFrame, r.Height() - 2 * kTrackerFrame,
           PATINVERT);
  }
  SelectObject(dc, old);
}

void CRectTracker::AdjustRect(int, LPRECT) {}

void CRectTracker::OnChangedRect(const CRect &) {}

BOOL CRectTracker::Track(CWnd *pWnd, CPoint point, BOOL bAllowInvert, CWnd *pWndClipTo) {
  const int hit = HitTest(point);
  if (hit < 0) return FALSE;
  const BOOL changed = TrackHandle(hit, pWnd, point, pWndClipTo);
  if (changed && !bAllowInvert) m_rect.NormalizeRect();
  return changed;
}

// Starts from an empty rectangle at the point and drags its bottom right corner. TrackHandle's
// result is not needed: a cancelled drag puts the empty rectangle back, which the last test
// reports as FALSE.
BOOL CRectTracker::TrackRubberBand(CWnd *pWnd, CPoint point, BOOL bAllowInvert) {
  m_rect = CRect(point.x, point.y, point.x, point.y);
  TrackHandle(hitBottomRight, pWnd, point, nullptr, true);
  if (!bAllowInvert) m_rect.NormalizeRect();
  // IsRectEmpty also calls a crossed rectangle empty. Dragging from (50,50) to (20,30) with
  // inversion allowed leaves right below left, so the second test accepts it as long as both sides
  // have some length.
  return !m_rect.IsRectEmpty() || (bAllowInvert && m_rect.left != m_rect.right && m_rect.top != m_rect.bottom);
}

// Runs the whole drag in its own message loop and returns TRUE only if the rectangle ended up
// different. Without a window, or in non-interactive mode, it returns before changing anything.
BOOL CRectTracker::TrackHandle(int nHandle, CWnd *pWnd, CPoint point, CWnd *pWndClipTo, bool rubberBand) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return FALSE;
  if (IsNonInteractiveMode()) return FALSE;
  ModalLoopScope scope("rectangle tracker");
  const HWND hwnd = pWnd->GetSafeHwnd();
  // Kept as the base for every move, for restoring after a cancel, and as the old rectangle given
  // to OnChangedRect.
  const CRect start = m_rect;
  const TrackerEdges edges = kTrackerHandleEdges[nHandle];
  ::SetCapture(hwnd);
  HDC hdc = ::GetDC(hwnd);
  CDC *dc = CDC::FromHandle(hdc);
  CRect shown = m_rect;
  bool drawn = false;
  bool moved = false;
  bool cancelled = false;
  for (;;) {
    MSG msg;
    if (TrackerUnderManualClock() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && RunNextModalDriver(hwnd))
      continue;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // WM_QUIT has been taken off the queue here, so it is posted again for the outer message
      // loop to see.
      PostQuitMessage(int(msg.wParam));
      cancelled = true;
      break;
    }
    if (::GetCapture() != hwnd) {  // someone took the capture: give up
      // This message is already off the queue, so it is delivered before leaving or it would be
      // lost.
      DispatchMessageA(&msg);
      cancelled = true;
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message == WM_RBUTTONDOWN || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)) {
      cancelled = true;
      break;
    }
    if (msg.message != WM_MOUSEMOVE) {
      // Other mouse messages are swallowed during the drag, while painting, timers and keys other
      // than Esc still reach their windows.
      if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) DispatchMessageA(&msg);
      continue;
    }
    CPoint now(msg.pt.x, msg.pt.y);
    pWnd->ScreenToClient(&now);
    // The offset is measured from the starting point and applied to the starting rectangle, so a
    // correction by AdjustRect in one step does not build up in the next.
    const int dx = now.x - point.x, dy = now.y - point.y;
    CRect next = start;
    if (edges.left) next.left += dx;
    if (edges.top) next.top += dy;
    if (edges.right) next.right += dx;
    if (edges.bottom) next.bottom += dy;
    if (nHandle != hitMiddle && !rubberBand) {
      // A resize keeps the least size, whichever way the edges crossed.
      if (edges.left && std::abs(next.Width()) < m_sizeMin.cx) next.left = next.right - m_sizeMin.cx;
      // With a least width of 10 and edges at 0 and 50, dragging the right edge by -45 gives width
      // 5, so it is set to 10. Dragging by -70 gives width -20, which is wide enough and stays
      // crossed.
      if (edges.right && std::abs(next.Width()) < m_sizeMin.cx) next.right = next.left + m_sizeMin.cx;
      if (edges.top && std::abs(next.Height()) < m_sizeMin.cy) next.top = next.bottom - m_sizeMin.cy;
      if (edges.bottom && std::abs(next.Height()) < m_sizeMin.cy) next.bottom = next.top + m_sizeMin.cy;
    }
    m_rect = next;
    // The hook may alter the rectangle, so the comparison and the drawing that follow use m_rect
    // after it, not next.
    AdjustRect(nHandle, &m_rect);
    // Drawing is skipped when nothing visible changed, which avoids flicker. Otherwise the old
    // outline is inverted again to erase it before the new one appears.
    if (drawn && m_rect == shown) continue;
    if (drawn) DrawTrackerRect(&shown, pWndClipTo, dc, pWnd);
    shown = m_rect;
    DrawTrackerRect(&shown, pWndClipTo, dc, pWnd);
    drawn = true;
    moved = true;
  }
  // Erases the last outline on every way out of the loop, and must come before the DC is released.
  if (drawn) DrawTrackerRect(&shown, pWndClipTo, dc, pWnd);
  ::ReleaseDC(hwnd, hdc);
  // If another window has taken the capture, it is left alone.
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (cancelled || !moved) {
    m_rect = start;
    return FALSE;
  }
  // A drag that came back to its starting place counts as no change, so OnChangedRect is not
  // called.
  if (m_rect == start) return FALSE;
  OnChangedRect(start);
  return TRUE;
}

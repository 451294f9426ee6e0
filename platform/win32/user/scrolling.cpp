// ScrollWindowEx, ScrollWindow and ScrollDC over the drawing layer's pixel
// move.
#include "platform/win32/user/scrolling.h"

#include <algorithm>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/objects.h"
#include "platform/win32/gdi/window_surface.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Far beyond any surface: the scroll rectangle of "everything".
constexpr LONG kFar = 1 << 28;

// Rectangles that miss each other give zero width or height, never a negative size: {0, 0, 10, 10}
// with {20, 0, 30, 10} starts as left 20, right 10, and right is raised to 20.
RECT Intersection(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Edges that only touch do not count: {0, 0, 10, 10} and {10, 0, 20, 10} share a rectangle of zero
// width.
bool Overlap(const RECT &a, const RECT &b) {
  RECT r = Intersection(a, b);
  return r.right > r.left && r.bottom > r.top;
}

// Hands a band back through an optional region handle and rectangle.
bool Report(const Region &band, HRGN region, LPRECT rect) {
  // The handle must name an existing region, whose contents are replaced; a failed lookup returns
  // before the rectangle is written.
  if (region) {
    std::shared_ptr<RegionObject> object = FindObjectOf<RegionObject>(region, OBJ_REGION);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object->region = band;
  }
  if (rect) *rect = band.Empty() ? RECT{0, 0, 0, 0} : band.Box();
  return true;
}

}  // namespace

// ---- ScrollWindowEx ----
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
  RequireWindowThread("ScrollWindowEx");
  std::shared_ptr<Window> w = WindowOrError(hWnd);
  if (!w) return ERROR;
  RECT client;
  GetClientRect(hWnd, &client);
  const RECT scroll = prcScroll ? Intersection(*prcScroll, client) : client;
  const RECT clip = prcClip ? Intersection(*prcClip, client) : client;
  Region band;
  HDC dc = WindowDC(hWnd, false, nullptr);
  ScrollDevicePixels(dc, dx, dy, scroll, clip, &band);
  ReleaseDC(hWnd, dc);

  // What was owed a repaint moves with the pixels.
  const RECT box = ClientBox(*w);
  // The update region is measured from the same origin as the client box, so the client rectangles
  // are offset by its corner first.
  Region scrollArea(scroll), clipArea(clip);
  scrollArea.Offset(box.left, box.top);
  clipArea.Offset(box.left, box.top);
  Region moving = w->update;
  moving.Intersect(scrollArea);
  // Removed before the shift, so that the old place is no longer owed a repaint. With dy 10, {20,
  // 20, 30, 30} becomes {20, 30, 30, 40}; whatever lands outside the clip rectangle is dropped.
  w->update.Subtract(moving);
  moving.Offset(dx, dy);
  moving.Intersect(clipArea);
  w->update.Unite(moving);

  if (flags & SW_SCROLLCHILDREN) {
    // Works on a copy of the list and looks each child up afresh, because SetWindowPos sends
    // messages whose handlers may destroy or reorder siblings.
    for (HWND child : std::vector<HWND>(w->children)) {
      std::shared_ptr<Window> c = FindWindowRecord(child);
      if (!c || (prcScroll && !Overlap(c->rect, scroll))) continue;
      SetWindowPos(child, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Added only after the pending region has moved; any earlier, the band would be shifted along
  // with it. SW_ERASE has no effect without SW_INVALIDATE.
  if (flags & SW_INVALIDATE) RedrawArea(hWnd, band, false, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
  if (!Report(band, hrgnUpdate, prcUpdate)) return ERROR;
  return band.Complexity();
}

// ---- ScrollWindow ----
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) != ERROR;
}

// ---- ScrollDC ----
BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT *lprcScroll, const RECT *lprcClip, HRGN hrgnUpdate,
              LPRECT lprcUpdate) {
  RequireWindowThread("ScrollDC");
  // A mapping mode whose y axis points up swaps top and bottom in device units, so the corners are
  // sorted again.
  auto toDevice = [&](const RECT &r) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(hDC, corners, 2);
    return RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  };
  // The amount is converted as two points and subtracted, so that origins cancel and only the
  // scale remains: with a viewport origin of (5, 5), a dx of 10 gives 15 - 5 = 10.
  POINT shift[2] = {{0, 0}, {dx, dy}};
  if (!LPtoDP(hDC, shift, 2)) return FALSE;
  const RECT everything{-kFar, -kFar, kFar, kFar};
  const RECT scroll = lprcScroll ? toDevice(*lprcScroll) : everything;
  const RECT clip = lprcClip ? toDevice(*lprcClip) : everything;
  Region band;
  if (!ScrollDevicePixels(hDC, shift[1].x - shift[0].x, shift[1].y - shift[0].y, scroll, clip, &band)) return FALSE;
  // No rectangle is passed, because Report would fill it in device coordinates; it is converted to
  // logical ones below.
  if (!Report(band, hrgnUpdate, nullptr)) return FALSE;
  if (lprcUpdate) {
    RECT box = band.Empty() ? RECT{0, 0, 0, 0} : band.Box();
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    DPtoLP(hDC, corners, 2);
    *lprcUpdate = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return TRUE;
}

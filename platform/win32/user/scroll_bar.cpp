// Scroll-bar numbers, layout, drawing and tracking for the bars in a
// window's frame.
#include "platform/win32/user/scroll_bar.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/nc_tracking.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Keeps a range, page and position for each frame bar in its window's record and derives
// everything else from them on demand. The setters funnel into SetScrollInfo, which forces the
// numbers into a consistent state, adjusts the bar's style and repaints. LayOutScrollBar turns the
// numbers into rectangles in window coordinates, which both drawing and mouse tracking use, so
// what is hit matches what is shown. Tracking reports scroll codes to the window but leaves the
// stored position alone; the window must set it itself. Sent messages may destroy the window, so
// tracking looks it up again afterwards.
constexpr UINT kFirstRepeat = 400;
// Milliseconds, like the first delay: holding the button sends a step at once, the next after
// about 400 and then one about every 50.
constexpr UINT kNextRepeat = 50;
constexpr int kMinThumb = 8;

// Anything but SB_VERT counts as horizontal, so callers must have ruled out SB_CTL and SB_BOTH
// first.
DWORD StyleOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Right and bottom edges are exclusive, so neighbouring parts do not share a pixel and an empty
// rectangle contains no point.
bool ScrollBarInside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool ScrollBarEmpty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

// The highest position: the page's last line sits on the range's last.
int MaxPosition(const ScrollBarState &s) {
  // For a range of 0 to 99 and a page of 10 this is 99 - 9 = 90. A page of 0 or 1 leaves the full
  // maximum of 99, and the result does not drop below the minimum.
  return std::max(s.min, s.max - std::max(static_cast<int>(s.page) - 1, 0));
}

// With 0 to 99 a page of 99 still leaves one step, while a page of 100 shows the whole range and
// leaves nothing to scroll.
bool Scrolls(const ScrollBarState &s) { return s.max > s.min && s.page <= static_cast<UINT>(s.max - s.min); }

// The bar's state for a window's bar; null with an error for SB_CTL, an
// unknown bar or a window that is not live.
ScrollBarState *StateOf(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return nullptr;
  }
  if (bar != SB_HORZ && bar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<Window> w = WindowOrError(hwnd);
  // The pointer reaches into the window record without keeping it alive, so it must not be used
  // after a call that could destroy the window. SB_HORZ is 0 and SB_VERT is 1, which makes the bar
  // number the index.
  return w ? &w->scroll[bar] : nullptr;
}

void Repaint(HWND hwnd, int bar) {
  // Draws straight into the frame instead of invalidating, so it has to be skipped while the frame
  // is not to be drawn.
  if (!FrameDrawsNow(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  DrawScrollBar(hwnd, dc, bar);
  ReleaseDC(hwnd, dc);
}

// Shows or hides a bar through its style, recalculating the frame.
void ShowBar(HWND hwnd, int bar, bool show) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  // Leaving early when the style already agrees spares a frame recalculation, and the messages it
  // sends, on each scroll update.
  if (!w || ((w->style & StyleOf(bar)) != 0) == show) return;
  if (show) w->style |= StyleOf(bar);
  else w->style &= ~StyleOf(bar);
  // Position and size stay as they are; SWP_FRAMECHANGED alone makes the client area be recomputed
  // with or without the bar.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void DrawArrow(HDC dc, RECT r, bool vertical, bool towardsEnd, bool enabled) {
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  POINT points[3];
  if (vertical) {
    // The tip and base are three pixels apart around the centre: pointing down, the tip is at cy +
    // 2 and the base at cy - 1. Pointing up mirrors this to cy - 2 and cy + 1.
    const int tip = towardsEnd ? cy + 2 : cy - 2, base = towardsEnd ? cy - 1 : cy + 1;
    points[0] = {cx, tip};
    points[1] = {cx - 3, base};
    points[2] = {cx + 3, base};
  } else {
    const int tip = towardsEnd ? cx + 2 : cx - 2, base = towardsEnd ? cx - 1 : cx + 1;
    points[0] = {tip, cy};
    points[1] = {base, cy - 3};
    points[2] = {base, cy + 3};
  }
  COLORREF colour = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, points, 3);
  // The old brush and pen go back first, because a GDI object must not be deleted while it is
  // selected into a DC.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void Send(HWND hwnd, int bar, int code, int position) {
  // The message has room for just 16 bits of position, so 70000 arrives as 4464; a window with a
  // larger range reads the full value through GetScrollInfo with SIF_TRACKPOS. The zero lParam
  // marks a frame bar rather than a scroll-bar control.
  SendMessageA(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

// The track position a thumb whose leading edge is at `edge` stands for.
int PositionAt(const ScrollBarParts &parts, const ScrollBarState &s, int edge) {
  // The inverse of the thumb placement in LayOutScrollBar. With range 0 to 99, page 10 and a
  // 200-pixel track the thumb is 20 long and has 180 pixels of room, so an edge 90 pixels into the
  // track gives 90 * 90 / 180 = 45.
  const int trackStart = parts.vertical ? parts.track.top : parts.track.left;
  const int trackLength = parts.vertical ? parts.track.bottom - parts.track.top : parts.track.right - parts.track.left;
  const int thumbLength = parts.vertical ? parts.thumb.bottom - parts.thumb.top : parts.thumb.right - parts.thumb.left;
  const int room = trackLength - thumbLength;
  // A thumb that fills the track cannot move, and going on would divide by zero.
  if (room <= 0) return s.min;
  // Pulling the pointer beyond either end of the track holds the thumb at that end.
  const int offset = std::clamp(edge - trackStart, 0, room);
  return s.min + static_cast<int>(MulDivRound(offset, MaxPosition(s) - s.min, room));
}

}  // namespace

// Parts that do not exist stay all-zero: callers test the bar for emptiness to learn whether there
// is one, and an empty thumb means there is nothing to drag.
ScrollBarParts LayOutScrollBar(HWND hwnd, int bar) {
  ScrollBarParts parts{};
  parts.vertical = bar == SB_VERT;
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w || (bar != SB_VERT && bar != SB_HORZ)) return parts;
  NonClientLayout l = LayOutNonClient(hwnd);
  parts.bar = parts.vertical ? l.vscroll : l.hscroll;
  if (ScrollBarEmpty(parts.bar)) return parts;
  const ScrollBarState &s = w->scroll[bar];
  const RECT b = parts.bar;
  const int length = parts.vertical ? b.bottom - b.top : b.right - b.left;
  // On a short bar the arrows share the length instead of overlapping: with 20 pixels and 16-pixel
  // arrows each gets 10 and the track vanishes.
  const int arrow = std::min(GetSystemMetrics(parts.vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
  if (parts.vertical) {
    parts.lineUp = RECT{b.left, b.top, b.right, b.top + arrow};
    parts.lineDown = RECT{b.left, b.bottom - arrow, b.right, b.bottom};
    parts.track = RECT{b.left, b.top + arrow, b.right, b.bottom - arrow};
  } else {
    parts.lineUp = RECT{b.left, b.top, b.left + arrow, b.bottom};
    parts.lineDown = RECT{b.right - arrow, b.top, b.right, b.bottom};
    parts.track = RECT{b.left + arrow, b.top, b.right - arrow, b.bottom};
  }
  const int trackLength = length - 2 * arrow;
  if (!Scrolls(s) || trackLength <= 0) return parts;
  // The thumb takes the page's share of the range: 200 * 10 / 100 = 20 pixels. A page of 0 means
  // the size is unknown, so the system's fixed thumb size is used.
  int thumb = s.page ? static_cast<int>(MulDivRound(trackLength, s.page, s.max - s.min + 1))
                     : GetSystemMetrics(parts.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
  thumb = std::max(thumb, kMinThumb);
  // Once raised to the minimum the thumb may no longer fit; the bar then keeps its arrows and
  // track but has no thumb.
  if (thumb > trackLength) return parts;
  // During a drag the thumb follows the pointer, although the stored position has not changed yet.
  const int position = s.tracking ? s.trackPos : s.pos;
  const int range = MaxPosition(s) - s.min;
  const int offset = range > 0 ? static_cast<int>(MulDivRound(trackLength - thumb, position - s.min, range)) : 0;
  if (parts.vertical) parts.thumb = RECT{b.left, parts.track.top + offset, b.right, parts.track.top + offset + thumb};
  else parts.thumb = RECT{parts.track.left + offset, b.top, parts.track.left + offset + thumb, b.bottom};
  return parts;
}

void DrawScrollBar(HWND hwnd, HDC dc, int bar) {
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  ScrollBarParts parts = LayOutScrollBar(hwnd, bar);
  if (!w || ScrollBarEmpty(parts.bar)) return;
  const ScrollBarState &s = w->scroll[bar];
  // Both arrows turn grey when there is nothing to scroll, even if neither was disabled; this is
  // the look of a bar kept by SIF_DISABLENOSCROLL.
  const bool scrolls = Scrolls(s);
  DrawArrow(dc, parts.lineUp, parts.vertical, false, scrolls && !(s.disabledArrows & ESB_DISABLE_LTUP));
  DrawArrow(dc, parts.lineDown, parts.vertical, true, scrolls && !(s.disabledArrows & ESB_DISABLE_RTDN));
  if (GetSysColor(COLOR_SCROLLBAR) == GetSysColor(COLOR_BTNFACE)) {
    // The classic track: a checkerboard of the face and highlight colours.
    static const WORD kScrollTrackDither[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kScrollTrackDither);
    HBRUSH track = CreatePatternBrush(pattern);
    // A monochrome pattern brush takes its two colours from the DC's text and background colours,
    // so both are set before the fill and put back after it.
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
    const COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    FillRect(dc, &parts.track, track);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteObject(track);
    DeleteObject(pattern);
  } else {
    HBRUSH track = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR));
    FillRect(dc, &parts.track, track);
    DeleteObject(track);
  }
  if (!ScrollBarEmpty(parts.thumb)) {
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &parts.thumb, face);
    DeleteObject(face);
    RECT edge = parts.thumb;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  }
}

void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  // Held for the whole call, so the reference to the bar's state below stays valid even if a
  // handler destroys the window.
  std::shared_ptr<Window> w = FindWindowRecord(hwnd);
  if (!w || (bar != SB_VERT && bar != SB_HORZ)) return;
  RECT windowRect;
  GetWindowRect(hwnd, &windowRect);
  auto local = [&](POINT p) { return POINT{p.x - windowRect.left, p.y - windowRect.top}; };
  ScrollBarParts parts = LayOutScrollBar(hwnd, bar);
  ScrollBarState &s = w->scroll[bar];
  // Returns without sending anything, SB_ENDSCROLL included, when the whole range is already
  // visible.
  if (!Scrolls(s)) return;
  const POINT press = local(screen);
  const auto along = [&](POINT p) { return parts.vertical ? p.y : p.x; };
  if (ScrollBarInside(parts.thumb, press)) {
    // Remembers where on the thumb it was gripped so that it does not jump to the pointer. Pressed
    // at 112 with its top at 106, the grip is 6; a move to 122 puts the top at 116.
    const int grip = along(press) - (parts.vertical ? parts.thumb.top : parts.thumb.left);
    // From here on layout and GetScrollInfo use the track position. It starts at the current one
    // so that a press without movement reports no change.
    s.tracking = true;
    s.trackPos = s.pos;
    RunTrackingLoop(hwnd, [&](const MSG &msg) {
      // Looked up for each message, since the window may have been destroyed by its handler for
      // the previous one.
      std::shared_ptr<Window> now = FindWindowRecord(hwnd);
      if (!now) return false;
      ScrollBarState &state = now->scroll[bar];
      if (msg.message == WM_MOUSEMOVE) {
        // The parts were measured at the press and keep their track and thumb lengths throughout
        // the drag, while the range is read from the current state.
        state.trackPos = PositionAt(parts, state, along(local(msg.pt)) - grip);
        Repaint(hwnd, bar);
        Send(hwnd, bar, SB_THUMBTRACK, state.trackPos);
      } else if (msg.message == WM_LBUTTONUP) {
        Send(hwnd, bar, SB_THUMBPOSITION, state.trackPos);
      }
      return true;
    });
    // Cleared however the loop ended; otherwise the thumb would stay at the track position. If the
    // window did not take up the new position, the repaint below puts the thumb back.
    if (std::shared_ptr<Window> now = FindWindowRecord(hwnd)) now->scroll[bar].tracking = false;
  } else {
    int code;
    RECT part;
    if (ScrollBarInside(parts.lineUp, press)) code = SB_LINEUP, part = parts.lineUp;
    else if (ScrollBarInside(parts.lineDown, press)) code = SB_LINEDOWN, part = parts.lineDown;
    else if (along(press) < (parts.vertical ? parts.thumb.top : parts.thumb.left))
      code = SB_PAGEUP, part = parts.vertical ? RECT{parts.track.left, parts.track.top, parts.track.right, parts.thumb.top}
                                              : RECT{parts.track.left, parts.track.top, parts.thumb.left, parts.track.bottom};
    else
      code = SB_PAGEDOWN, part = parts.vertical ? RECT{parts.track.left, parts.thumb.bottom, parts.track.right, parts.track.bottom}
                                                : RECT{parts.thumb.right, parts.track.top, parts.track.right, parts.track.bottom};
    // A press on a disabled arrow is swallowed whole, without even SB_ENDSCROLL. Paging and
    // dragging are not affected by these flags.
    if ((code == SB_LINEUP && (s.disabledArrows & ESB_DISABLE_LTUP)) ||
        (code == SB_LINEDOWN && (s.disabledArrows & ESB_DISABLE_RTDN)))
      return;
    // The first step goes out at once, so a quick click scrolls even if the timer never fires.
    Send(hwnd, bar, code, 0);
    if (!IsWindow(hwnd)) return;
    SetTimer(hwnd, kTrackingTimer, kFirstRepeat, nullptr);
    RunTrackingLoop(hwnd, [&](const MSG &msg) {
      if (msg.message == WM_TIMER) {
        POINT cursor;
        GetCursorPos(&cursor);
        // Leaving the pressed part pauses the scrolling without ending it: the timer keeps
        // running, and steps resume when the pointer returns.
        if (ScrollBarInside(part, local(cursor))) Send(hwnd, bar, code, 0);
        // Setting a timer with the same id replaces it, which is how the first long delay turns
        // into the short one.
        if (IsWindow(hwnd)) SetTimer(hwnd, kTrackingTimer, kNextRepeat, nullptr);
      }
      return true;
    });
    if (IsWindow(hwnd)) KillTimer(hwnd, kTrackingTimer);
  }
  if (IsWindow(hwnd)) {
    // Painted before the last message, because its handler may destroy the window.
    Repaint(hwnd, bar);
    Send(hwnd, bar, SB_ENDSCROLL, 0);
  }
}

// ---- SetScrollInfo ----
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  RequireWindowThread("SetScrollInfo");
  ScrollBarState *s = StateOf(hwnd, nBar);
  if (!s) return 0;
  // Both sizes of the structure are accepted, with and without its last member, nTrackPos.
  if (!lpsi || (lpsi->cbSize != sizeof(SCROLLINFO) && lpsi->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (lpsi->fMask & SIF_RANGE) {
    s->min = lpsi->nMin;
    // A reversed range collapses to its minimum: 10 to 5 is stored as 10 to 10 and does not
    // scroll.
    s->max = std::max(lpsi->nMin, lpsi->nMax);
  }
  if (lpsi->fMask & SIF_PAGE) s->page = lpsi->nPage;
  const UINT size = static_cast<UINT>(s->max - s->min) + 1;
  // Range, page and position are settled in this order because each limits the next. With 0 to 99,
  // a page of 500 becomes 100.
  s->page = std::min(s->page, size);
  if (lpsi->fMask & SIF_POS) s->pos = lpsi->nPos;
  // Runs even when no position was given, since a new range or page may have left the old one
  // outside. With 0 to 99 and a page of 10, position 95 becomes 90.
  s->pos = std::clamp(s->pos, s->min, MaxPosition(*s));
  // Copied now because showing or hiding the bar runs window code that may alter or destroy the
  // record.
  const int position = s->pos;
  // A change of position alone neither shows nor hides the bar. Otherwise visibility follows the
  // numbers, and does so even when no redraw was asked for.
  if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) {
    if (Scrolls(*s)) ShowBar(hwnd, nBar, true);
    else if (!(lpsi->fMask & SIF_DISABLENOSCROLL)) ShowBar(hwnd, nBar, false);
  }
  if (redraw) Repaint(hwnd, nBar);
  return position;
}

// ---- GetScrollInfo ----
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  RequireWindowThread("GetScrollInfo");
  ScrollBarState *s = StateOf(hwnd, nBar);
  if (!s || !lpsi) return FALSE;
  if (lpsi->fMask & SIF_RANGE) lpsi->nMin = s->min, lpsi->nMax = s->max;
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = s->page;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = s->pos;
  // Outside a drag the track position is simply the current one, so handlers can ask for it at any
  // time.
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = s->tracking ? s->trackPos : s->pos;
  return TRUE;
}

// ---- SetScrollPos ----
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  RequireWindowThread("SetScrollPos");
  ScrollBarState *s = StateOf(hWnd, nBar);
  if (!s) return 0;
  // Read before the update overwrites it. A result of 0 can mean either failure or a previous
  // position of 0.
  const int previous = s->pos;
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return previous;
}

// ---- GetScrollPos ----
int GetScrollPos(HWND hWnd, int nBar) {
  RequireWindowThread("GetScrollPos");
  ScrollBarState *s = StateOf(hWnd, nBar);
  return s ? s->pos : 0;
}

// ---- SetScrollRange ----
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  RequireWindowThread("SetScrollRange");
  // Checked here because the position SetScrollInfo returns cannot tell failure from 0.
  if (!StateOf(hWnd, nBar)) return FALSE;
  SCROLLINFO info{sizeof info, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return TRUE;
}

// ---- GetScrollRange ----
BOOL GetScrollRange(HWND hWnd, int nBar, int *lpMinPos, int *lpMaxPos) {
  RequireWindowThread("GetScrollRange");
  ScrollBarState *s = StateOf(hWnd, nBar);
  if (!s || !lpMinPos || !lpMaxPos) return FALSE;
  *lpMinPos = s->min;
  *lpMaxPos = s->max;
  return TRUE;
}

// ---- ShowScrollBar ----
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  RequireWindowThread("ShowScrollBar");
  // The vertical bar is not touched if the horizontal one fails.
  if (wBar == SB_BOTH) return ShowScrollBar(hWnd, SB_HORZ, bShow) && ShowScrollBar(hWnd, SB_VERT, bShow);
  if (!StateOf(hWnd, wBar)) return FALSE;
  ShowBar(hWnd, wBar, bShow != FALSE);
  return TRUE;
}

// ---- EnableScrollBar ----
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  RequireWindowThread("EnableScrollBar");
  if (wSBflags == SB_BOTH) return EnableScrollBar(hWnd, SB_HORZ, wArrows) && EnableScrollBar(hWnd, SB_VERT, wArrows);
  ScrollBarState *s = StateOf(hWnd, static_cast<int>(wSBflags));
  if (!s) return FALSE;
  // Replaces the earlier flags rather than adding to them, so passing ESB_ENABLE_BOTH, which is 0,
  // enables both arrows again.
  s->disabledArrows = wArrows & ESB_DISABLE_BOTH;
  Repaint(hWnd, static_cast<int>(wSBflags));
  return TRUE;
}

// The scroll bars of a window (WS_VSCROLL, WS_HSCROLL): their numbers, their
// parts (arrows, track, thumb), their drawing in the non-client area and
// DefWindowProcA's tracking of a press on them. A press on an arrow or the
// track sends WM_VSCROLL / WM_HSCROLL with SB_LINE* or SB_PAGE* at once and
// again on a repeat timer while the button stays down over the same part; a
// thumb drag sends SB_THUMBTRACK with each move and SB_THUMBPOSITION on
// release; every press ends with SB_ENDSCROLL. The bar never moves the
// position itself: the program answers with SetScrollPos.
// Scroll-bar controls (SB_CTL) belong to the standard controls and are not
// offered here: the calls fail with ERROR_CALL_NOT_IMPLEMENTED.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_BOTH 0x0003

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef SCROLLINFO *LPSCROLLINFO;
typedef const SCROLLINFO *LPCSCROLLINFO;

// ---- SetScrollInfo ----
// The page is kept within the range's size and the position within
// [nMin, nMax - nPage + 1]. A bar whose range no longer scrolls (nMin = nMax,
// or a page as large as the range) is hidden unless SIF_DISABLENOSCROLL; one
// that scrolls again is shown (the frame is recalculated either way).
// Answers the new position.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
// ---- GetScrollInfo ----
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
// ---- SetScrollPos ----
// Answers the previous position.
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
// ---- GetScrollPos ----
int GetScrollPos(HWND hWnd, int nBar);
// ---- SetScrollRange ----
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
// ---- GetScrollRange ----
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
// ---- ShowScrollBar ----
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
// ---- EnableScrollBar ----
// ESB_ flags; a disabled arrow sends nothing.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// A bar's parts in window coordinates; `thumb` is empty when the range does
// not scroll or the track is too short for a thumb.
struct ScrollBarParts {
  RECT bar, lineUp, lineDown, track, thumb;
  bool vertical;
};
ScrollBarParts LayOutScrollBar(HWND hwnd, int bar);
// Draws one bar of the window (nothing when it has none).
void DrawScrollBar(HWND hwnd, HDC windowDc, int bar);
// DefWindowProcA's SC_VSCROLL / SC_HSCROLL: the press at a screen point and
// the tracking until the button is released.
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

// Scrolling a window's or a DC's pixels. The pixels move inside the backing
// surface, only where the window (or DC) may draw; what no moved pixel
// reached, inside the scroll and clip rectangles, is the uncovered band that
// has to be repainted. A window's pending update region inside the scroll
// rectangle moves with its pixels.
// Differs from Windows: the caret stays where it is (it is drawn over the
// picture, never into it, so nothing is left behind).
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// ---- ScrollWindowEx ----
// Client coordinates; NULL rectangles stand for the client area. With
// SW_INVALIDATE the band is added to the update region (SW_ERASE: to be
// erased); with SW_SCROLLCHILDREN the children inside the scroll rectangle
// (all of them when it is NULL) move by the same amount. Answers the band's
// complexity (NULLREGION, SIMPLEREGION, COMPLEXREGION), ERROR on failure.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags);
// ---- ScrollWindow ----
// ScrollWindowEx with SW_INVALIDATE | SW_ERASE, and SW_SCROLLCHILDREN when
// lpRect is NULL.
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT *lpRect, const RECT *lpClipRect);
// ---- ScrollDC ----
// Logical coordinates; a NULL lprcScroll scrolls everything the DC shows.
// The band comes back in hrgnUpdate (device coordinates) and lprcUpdate
// (logical).
BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT *lprcScroll, const RECT *lprcClip, HRGN hrgnUpdate,
              LPRECT lprcUpdate);

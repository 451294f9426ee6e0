// DCs of windows. A window's DC draws on its top-level window's backing
// surface, with device (0, 0) at the corner of its client area (GetDC) or of
// its whole rectangle (GetWindowDC), and never outside the window's visible
// region. A common DC is made for each GetDC and deleted by ReleaseDC. A window
// of a CS_OWNDC or CS_CLASSDC class keeps one private DC for its client area
// whose settings survive from one use to the next (only its clip is set
// afresh) and which ReleaseDC leaves alone; it goes with the window.
// Differs from Windows: CS_CLASSDC windows each get their own DC, as CS_OWNDC.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/region.h"
#include "platform/win32/user/user_types.h"

// ---- GetDC ----
// NULL gives a DC of the whole screen (which ReleaseDC(NULL, ...) deletes).
HDC GetDC(HWND hWnd);
// ---- GetWindowDC ----
// The whole window, its non-client area included; always a common DC.
HDC GetWindowDC(HWND hWnd);
// ---- ReleaseDC ----
// 1 when the DC was the window's (a private DC stays), 0 otherwise.
int ReleaseDC(HWND hWnd, HDC hDC);
// ---- WindowFromDC ----
HWND WindowFromDC(HDC hDC);

// For painting: a DC of the client area (or whole window) kept to the visible
// region and, when given, to `limit` (window coordinates). Released with
// ReleaseDC.
HDC WindowDC(HWND hwnd, bool whole, const Region *limit);
// For DestroyWindow: deletes the window's private DC and forgets its common
// DCs (which then draw nowhere).
void ForgetWindowDCs(HWND hwnd);

// Finding the window under a screen point. Visible top-level windows are
// searched front to back, then their visible children front to back; a
// disabled child is passed over, so the point falls to what lies below it
// (in the end its parent: the design surface gets the clicks on the disabled
// controls it holds). Each window found is asked WM_NCHITTEST; one that
// answers HTTRANSPARENT passes the point on to the next window below it.
#pragma once

#include "platform/win32/user/user_types.h"

#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// ---- WindowFromPoint ----
// NULL when no window is there, or every window there answers HTTRANSPARENT.
// A disabled top-level window is found (its clicks beep).
HWND WindowFromPoint(POINT Point);
// ---- ChildWindowFromPoint ----
// A point in the parent's client coordinates: the highest child containing
// it, hidden and disabled ones included, else the parent when the point is
// in its client area, else NULL.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
// ---- ChildWindowFromPointEx ----
// CWP_SKIPTRANSPARENT passes over children with WS_EX_TRANSPARENT.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);

// The window under a screen point and its hit-test answer (HTERROR for a
// disabled top-level window, HTNOWHERE when there is none).
HWND HitTestPoint(POINT screen, int *hitTest);

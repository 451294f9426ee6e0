// Window rectangles, z-order and show states. A window's rectangle is kept in
// its parent's client coordinates (screen coordinates for a top-level window)
// with its client area inside it. Siblings are in z-order, top first;
// top-level windows sit in two bands, the WS_EX_TOPMOST band above the rest,
// and an owned window is always kept above its owner. Every change goes
// through SetWindowPos: WM_WINDOWPOSCHANGING (whose handler may change the
// request), the change, WM_WINDOWPOSCHANGED, and from DefWindowProcA's answer
// to that, WM_MOVE and WM_SIZE when the client area moved or changed size.
#pragma once

#include "platform/win32/user/user_types.h"

#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define WPF_SETMINPOSITION 0x0001

// The request WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS *LPWINDOWPOS;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] is the new window rectangle on the
// way in and the new client area on the way out; rgrc[1] and rgrc[2] are the
// old window and client rectangles, all in the parent's client coordinates.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS *lppos;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

struct HDWP__;
typedef HDWP__ *HDWP;

// ---- GetWindowRect ----
// In screen coordinates.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// ---- GetClientRect ----
// (0, 0) to the client area's width and height.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// ---- ClientToScreen ----
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// ---- ScreenToClient ----
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// ---- MapWindowPoints ----
// A NULL window stands for the screen. Answers the horizontal offset in the
// low word and the vertical one in the high word, 0 with an error for a
// window that is not live.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);

// ---- SetWindowPos ----
// hWndInsertAfter is HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a
// sibling. HWND_BOTTOM takes a topmost window out of its band; a sibling of
// the other band puts the window at the edge of its own band. A child is never
// activated; a top-level window is activated unless SWP_NOACTIVATE. Owned
// windows move with their owner unless SWP_NOOWNERZORDER. A request that
// changes nothing sends WM_WINDOWPOSCHANGING but no WM_WINDOWPOSCHANGED.
// SWP_ASYNCWINDOWPOS is carried out at once: there is only one thread.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// ---- MoveWindow ----
// SetWindowPos without a z-order change or activation; bRepaint FALSE adds
// SWP_NOREDRAW.
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// ---- BringWindowToTop ----
BOOL BringWindowToTop(HWND hWnd);
// ---- BeginDeferWindowPos ----
// A batch of SetWindowPos requests, carried out in the order given by
// EndDeferWindowPos. A request for a window that is not live fails its
// DeferWindowPos and ends the batch, as on Windows.
HDWP BeginDeferWindowPos(int nNumWindows);
// ---- DeferWindowPos ----
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
// ---- EndDeferWindowPos ----
BOOL EndDeferWindowPos(HDWP hWinPosInfo);

// ---- ShowWindow ----
// Sends WM_SHOWWINDOW when the visibility changes, then sets the position.
// Minimised windows are SM_CXMINIMIZED by SM_CYMINIMIZED at their minimised
// position (by default the bottom left of the parent's client area or the
// screen); maximised ones fill the parent's client area or the screen.
// Hiding a window moves the focus to its parent (to nothing for a top-level
// window) and activates another top-level window when it was the active one.
// Answers whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// ---- IsWindowVisible ----
// WS_VISIBLE on the window and every ancestor.
BOOL IsWindowVisible(HWND hWnd);
// ---- IsIconic ----
BOOL IsIconic(HWND hWnd);
// ---- IsZoomed ----
BOOL IsZoomed(HWND hWnd);
// ---- GetWindowPlacement ----
// Positions in the parent's client coordinates (screen for top-level windows).
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *lpwndpl);
// ---- SetWindowPlacement ----
// Sets the normal rectangle (and the minimised position with
// WPF_SETMINPOSITION), then shows the window with showCmd.
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT *lpwndpl);

// For window creation: places a new window in its sibling list, gives it the
// requested rectangle and its client area (WM_NCCALCSIZE).
void PlaceNewWindow(HWND hwnd, int x, int y, int cx, int cy);
// Sends WM_SIZE and WM_MOVE for the client area as it stands.
void SendSizeAndMove(HWND hwnd);
// For DestroyWindow: takes a window out of its sibling list.
void UnlinkWindow(HWND hwnd);
// Links a window into its sibling list at the top of its band (a top-level
// window) or at the bottom (a child): where a new or reparented window goes.
void LinkWindow(HWND hwnd);
// The screen position of a window's client area's top-left corner.
POINT ClientOrigin(HWND hwnd);
// DefWindowProcA's answer to WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE as the
// flags say.
void DefaultWindowPosChanged(HWND hwnd, const WINDOWPOS &pos);
// DefWindowProcA's WM_WINDOWPOSCHANGING: a sizing frame's new size is held
// within the tracking sizes WM_GETMINMAXINFO gives.
void DefaultWindowPosChanging(HWND hwnd, WINDOWPOS &pos);

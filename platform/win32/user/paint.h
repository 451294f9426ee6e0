// Update regions and painting. Invalidation adds to a window's update region;
// while any visible window has one, the queue offers WM_PAINT for the first
// such window in tree order (top-level windows in z-order, each window before
// its children, children top first with the WS_EX_TRANSPARENT ones after
// their siblings, so they paint over them). BeginPaint hands out a DC kept to
// the update region, sends WM_NCPAINT when the frame is invalid and
// WM_ERASEBKGND when an erase is owed, and validates.
//
// Invalidating a window reaches its children when RDW_ALLCHILDREN says so,
// or, unless RDW_NOCHILDREN, when the window lacks WS_CLIPCHILDREN (its own
// painting would draw over them); InvalidateRect and InvalidateRgn follow the
// same rule. A WS_EX_TRANSPARENT sibling overlapping an invalidated window is
// invalidated where they overlap. Hidden windows and windows under
// WM_SETREDRAW FALSE take no invalidation; a LockWindowUpdate tree keeps its
// update regions but is not painted until unlocked.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/region.h"
#include "platform/win32/user/message_filter.h"
#include "platform/win32/user/user_types.h"

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // TRUE when the background was not erased (no WM_ERASEBKGND or it answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT *LPPAINTSTRUCT;

// ---- BeginPaint ----
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// ---- EndPaint ----
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
// ---- InvalidateRect ----
// NULL: the whole client area. Client coordinates.
BOOL InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase);
// ---- InvalidateRgn ----
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// ---- ValidateRect ----
BOOL ValidateRect(HWND hWnd, const RECT *lpRect);
// ---- ValidateRgn ----
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// ---- GetUpdateRect ----
// The box around the client part of the update region; with bErase, owed
// erasing is done first. Answers whether there is one.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// ---- GetUpdateRgn ----
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// ---- RedrawWindow ----
// The area is lprcUpdate or hrgnUpdate in client coordinates, else the whole
// client area, or with RDW_FRAME the whole window. RDW_UPDATENOW sends the
// owed WM_NCPAINT, WM_ERASEBKGND and WM_PAINT before returning (to the
// children as the invalidation rule picks them), RDW_ERASENOW only the first
// two. A NULL window (the desktop) is not offered: FALSE with
// ERROR_INVALID_WINDOW_HANDLE.
BOOL RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags);
// ---- UpdateWindow ----
// RedrawWindow(hWnd, NULL, NULL, RDW_UPDATENOW).
BOOL UpdateWindow(HWND hWnd);
// ---- LockWindowUpdate ----
// One window at a time: FALSE while another is locked. NULL unlocks, and
// what was invalidated meanwhile is painted.
BOOL LockWindowUpdate(HWND hWndLock);

// For the queue: the WM_PAINT owed to the first window in tree order the
// filter lets through. WM_PAINT is never removed: it goes when the window
// is validated.
bool TakePaint(const MessageFilter &filter, MSG *msg);
// Whether any window is owed a WM_PAINT (QS_PAINT).
bool PaintPending();
// For SetWindowPos: what a change of place, size, z-order or visibility
// leaves to repaint (the old rectangles in the parent's client coordinates).
// A shown, moved, restacked or reframed window repaints whole, and so does a
// child sized in place when its class has CS_HREDRAW (width) or CS_VREDRAW
// (height); otherwise only its frame and new parts. A resized top-level
// window gets a new surface and repaints whole.
void RepaintAfterWindowPos(HWND hwnd, const RECT &oldRect, const RECT &oldClient, UINT flags);
// ---- SetPaintOnDemand ----
// Painting on demand (off unless the program turns it on): a top-level
// window's tree is painted only once something asks for its pixels (a DC
// that reaches its surface, a capture), as a window system paints only what
// is exposed. Until then the paints its windows are owed wait in their
// update regions (the queue offers no WM_PAINT for them, UpdateWindow sends
// none), and what would have drawn on its frame at once owes the frame.
void SetPaintOnDemand(bool on);
// Painting on demand: the window's top-level window counts as exposed from
// now on, and the paints owed in its tree are delivered, each window before
// its children. Nothing happens for a tree already exposed.
void ExposeWindowTree(HWND hwnd);
// Before a DC reaches the window's surface (or its update state is acted on
// by other code than the queue): a tree awaiting exposure whose window draws
// now is exposed first, so that the DC finds its tree as painting left it.
void ExposeForDrawing(HWND hwnd);
// For drawing on a window's frame outside WM_NCPAINT: whether it may draw
// now. A tree that awaits exposure owes the whole frame instead (FALSE).
bool FrameDrawsNow(HWND hwnd);
// For DestroyWindow: the window's DCs, its lock and its caret go.
void ForgetWindowPainting(HWND hwnd);
// For DefWindowProcA.
LRESULT DefaultPaint(HWND hwnd);
LRESULT DefaultEraseBackground(HWND hwnd, HDC hdc);
LRESULT DefaultSetRedraw(HWND hwnd, BOOL redraw);
// RedrawWindow over a region in client coordinates (in window coordinates
// with `windowCoordinates`); the window must be live.
void RedrawArea(HWND hwnd, const Region &area, bool windowCoordinates, UINT flags);

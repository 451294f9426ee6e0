// Walking the window tree: siblings in z-order, the first child, the owner,
// ancestors, and moving a window to another parent.
#pragma once

#include "platform/win32/user/user_types.h"

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ---- GetWindow ----
// Siblings are in z-order, top first; the siblings of a top-level window are
// the other top-level windows. GW_ENABLEDPOPUP gives the highest visible,
// enabled window the window owns, or NULL.
HWND GetWindow(HWND hWnd, UINT uCmd);
// ---- GetTopWindow ----
// The top child of hWnd; with NULL, the top top-level window.
HWND GetTopWindow(HWND hWnd);
// ---- GetNextWindow ----
HWND GetNextWindow(HWND hWnd, UINT wCmd);
// ---- IsChild ----
// Whether hWnd is a descendant of hWndParent through parents (not owners).
BOOL IsChild(HWND hWndParent, HWND hWnd);
// ---- GetAncestor ----
// GA_PARENT answers NULL for a top-level window (there is no desktop window
// to give); GA_ROOT is the top-level window; GA_ROOTOWNER follows owners
// from there.
HWND GetAncestor(HWND hwnd, UINT gaFlags);
// ---- SetParent ----
// Moves a window to the top of its new parent's children, keeping its
// position numbers (now in the new parent's client coordinates), and answers
// the old parent. NULL makes it a top-level window; the style is left as it
// is, as on Windows. A window cannot become its own descendant.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
// ---- GetDlgItem ----
// The first child with the identifier, in z-order.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// ---- GetDlgCtrlID ----
int GetDlgCtrlID(HWND hWnd);
// ---- FindWindowExA ----
// The next child of hWndParent after hWndChildAfter (from the top with NULL)
// whose class name and text equal the given ones, case aside; a NULL class
// or text matches any. Only direct children are searched.
HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
// ---- EnumChildWindows ----
// Every descendant, each child's subtree after the child, until the callback
// answers FALSE. Windows created or destroyed meanwhile are seen or skipped
// as the list taken at the start says.
typedef BOOL(CALLBACK *WNDENUMPROC)(HWND, LPARAM);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);

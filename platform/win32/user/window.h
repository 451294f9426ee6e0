// Creating and destroying windows, and the family links between them. A child
// window (WS_CHILD) lives inside its parent; any other window is top-level and
// may have an owner, which is always a top-level window. Destroying a window
// destroys its owned windows first, then sends WM_DESTROY to the window and to
// its children (parents first) and WM_NCDESTROY to the children before the
// window, as Windows does.
#pragma once

#include "platform/win32/user/user_types.h"

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L

#define CW_USEDEFAULT ((int)0x80000000)

// The record WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA *LPCREATESTRUCTA;

// ---- CreateWindowExA ----
// The class is found by name or atom for the instance (window_class.h). With
// WS_CHILD, hWndParent is the parent and hMenu the child's identifier;
// otherwise hWndParent names the owner (its top-level window becomes the
// owner) and hMenu is kept as the window's menu. WM_NCCREATE answering FALSE
// or WM_CREATE answering -1 ends the creation with NULL. Differs from Windows
// for now: the position and size only travel in the CREATESTRUCTA (windows get
// rectangles, styles adjusted by the frame kind, and text with the geometry
// and painting work), and message-only windows (HWND_MESSAGE) are not offered.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
// The class library attaches its window objects to windows as they are
// made, before any message reaches them: a hook set here is called with each
// new window's handle just before WM_NCCREATE, and may subclass it. One hook
// at a time; NULL removes it. Answers the previous hook.
typedef void (*WindowCreationHook)(HWND hwnd);
WindowCreationHook SetWindowCreationHook(WindowCreationHook hook);

// ---- CreateWindowA ----
HWND CreateWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                   HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
// ---- DestroyWindow ----
// A child first tells its parent (WM_PARENTNOTIFY) unless it has
// WS_EX_NOPARENTNOTIFY; a visible window is hidden (which moves the focus and
// activation away from it); owned windows go next, then the destroy messages.
// Safe from inside the window's own procedure: the handle goes stale at once,
// while the record stays allocated until every call into the procedure has
// returned. Timers of the window die with it; messages already posted to it
// are dropped when they come up.
BOOL DestroyWindow(HWND hWnd);
// ---- IsWindow ----
// Safe from any thread.
BOOL IsWindow(HWND hWnd);
// ---- GetParent ----
// The parent of a child window, the owner of a WS_POPUP window, else NULL.
HWND GetParent(HWND hWnd);
// ---- EnableWindow ----
// Sets or clears WS_DISABLED; when the state changes, sends WM_ENABLE with
// the new state. Disabling first sends WM_CANCELMODE, takes the focus from
// the window (to nothing) and ends a capture held by it or a descendant.
// Returns nonzero when the window was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
// ---- IsWindowEnabled ----
BOOL IsWindowEnabled(HWND hWnd);
// ---- GetWindowThreadProcessId ----
// Safe from any thread: every window belongs to the window thread.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

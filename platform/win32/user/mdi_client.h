// The multiple-document interface: the "MDICLIENT" window that fills a
// frame's client area and holds the document windows (MDI children), the
// WM_MDI* messages it answers, the window menu that lists the children, and
// the default procedures of the frame and of the children.
#pragma once

#include "platform/win32/user/user_types.h"

#define MDICLIENT_CLASS "MDICLIENT"

#define WS_EX_MDICHILD 0x00000040L
#define MDIS_ALLCHILDSTYLES 0x0001

#define WM_CHILDACTIVATE 0x0022
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_MDIREFRESHMENU 0x0234

// What CreateWindowExA's lpParam gives a new MDICLIENT: the popup that lists
// the children and the id of the first child (the children's ids and their
// window-menu commands count up from it).
struct CLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
};

// WM_MDICREATE's lParam; a child's CREATESTRUCTA::lpCreateParams points at it.
struct MDICREATESTRUCTA {
  LPCSTR szClass;
  LPCSTR szTitle;
  HANDLE hOwner;  // the module instance
  int x, y, cx, cy;
  DWORD style;
  LPARAM lParam;
};

// The client answers:
// - WM_MDICREATE: makes the child (WS_EX_MDICHILD, the caption, frame and
//   buttons of a document window added to the style, the next id, a cascade
//   position for CW_USEDEFAULT), lists it and, when it is made visible,
//   activates it;
// - WM_MDIACTIVATE (wParam the child): the old child gets WM_NCACTIVATE
//   FALSE and WM_MDIACTIVATE, then the new one WM_NCACTIVATE TRUE and
//   WM_MDIACTIVATE (wParam the old child, lParam the new one, to both), is
//   brought to the top and gets the focus when the frame is active;
// - WM_MDIDESTROY: activates the next child (or none, which the last child
//   learns from its WM_MDIACTIVATE with a null new child), then destroys it;
// - WM_MDIGETACTIVE (lParam: BOOL * for "maximised"), WM_MDINEXT (lParam
//   TRUE for the previous one), WM_MDIMAXIMIZE, WM_MDIRESTORE;
// - WM_MDISETMENU (wParam the frame menu or null to keep it, lParam the new
//   window menu or null to keep it): answers the frame's previous menu; the
//   caller redraws the bar. WM_MDIREFRESHMENU lists the children again.
// WM_MDITILE, WM_MDICASCADE and WM_MDIICONARRANGE are not built (they
// answer FALSE): nothing in the system arranges its windows that way.

// ---- DefFrameProcA ----
// A frame's default: window-menu commands activate their child, system
// commands go to the active child, WM_SIZE fills the client area with the
// MDI client, the focus passes to the client, and WM_NCACTIVATE reaches the
// active child too; the rest is DefWindowProcA's.
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
// ---- DefMDIChildProcA ----
// A child's default: the focus or a click activates it, WM_CLOSE destroys it
// through the client, its system commands (next, previous, maximise,
// restore) go to the client, a new title updates the window menu.
LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// ---- TranslateMDISysAccel ----
// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab (with Shift: the
// previous one) activate the next; TRUE when the key was one of them.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);

// Registers the class; part of the system classes.
void RegisterMdiClientClass();

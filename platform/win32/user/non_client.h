// The classic non-client area: frame, caption with its buttons, client edge
// and the window's scroll bars, laid out from the styles alone, so that
// WM_NCCALCSIZE, WM_NCHITTEST and WM_NCPAINT (DefWindowProcA's answers)
// always agree. A window that answers those messages itself keeps its own
// frame. The menu bar's row is laid out here; menu_bar.cpp draws it.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

// The parts of a window in window coordinates; absent parts are empty.
struct NonClientLayout {
  RECT window;
  int frame = 0;  // the outer frame's thickness
  bool thickFrame = false;
  RECT caption{};
  RECT menuBar{};  // one row below the caption
  RECT sysMenuIcon{};  // the small icon at the caption's left that opens the system menu
  RECT closeButton{}, maxButton{}, minButton{};
  RECT clientEdge{};  // where the sunken WS_EX_CLIENTEDGE edge goes
  RECT vscroll{}, hscroll{}, sizeBox{};
  RECT client{};
};

// WS_THICKFRAME gives the sizing frame (SM_CXFRAME); WS_DLGFRAME (so also
// WS_CAPTION) or WS_EX_DLGMODALFRAME the fixed frame (SM_CXDLGFRAME);
// WS_BORDER alone a line. The caption (WS_CAPTION) is SM_CYCAPTION high
// (SM_CYSMCAPTION for WS_EX_TOOLWINDOW) with a close button under
// WS_SYSMENU and the maximise and minimise buttons their styles ask for.
// The scroll bars lie inside the client edge. A window with a menu bar gets
// a row SM_CYMENU high below the caption.
NonClientLayout LayOutNonClient(DWORD style, DWORD exStyle, LONG width, LONG height, bool menuBar = false);
NonClientLayout LayOutNonClient(HWND hwnd);

// ---- AdjustWindowRectEx ----
// Grows the client rectangle to the window rectangle the styles give (a
// menu bar of one row when bMenu).
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

// DefWindowProcA's answers.
LRESULT DefaultNcCalcSize(HWND hwnd, BOOL calcValidRects, LPARAM lParam);
LRESULT DefaultNcHitTest(HWND hwnd, POINT screen);
LRESULT DefaultNcPaint(HWND hwnd);
LRESULT DefaultNcActivate(HWND hwnd, BOOL active);

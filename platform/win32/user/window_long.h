// The long values of a window: its procedure (subclassing swaps it), instance,
// parent or owner, identifier, styles, user data and the class's extra bytes.
// All are pointer-sized; an extra-bytes slot that holds a pointer therefore
// needs sizeof(LONG_PTR) bytes of cbWndExtra.
#pragma once

#include "platform/win32/user/user_types.h"

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

// ---- GetWindowLongPtrA ----
// An index of 0 or more reads the window's extra bytes; the value must lie
// wholly inside them (else 0 with ERROR_INVALID_INDEX).
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D

// What WM_STYLECHANGING and WM_STYLECHANGED carry in lParam (wParam is
// GWL_STYLE or GWL_EXSTYLE); a WM_STYLECHANGING handler may change styleNew.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// ---- SetWindowLongPtrA ----
// Returns the previous value. A style change is announced with
// WM_STYLECHANGING and WM_STYLECHANGED; as on Windows, the frame is not
// recalculated until SetWindowPos with SWP_FRAMECHANGED. Differs from
// Windows: GWLP_HWNDPARENT changes only the owner of a top-level window (a
// child fails with ERROR_INVALID_PARAMETER; SetParent is the call for that).
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// Activation, the keyboard focus and the mouse capture. One top-level window
// is active; the focus is that window or one of its descendants, or nothing.
// Activating a window sends WM_NCACTIVATE and WM_ACTIVATE(WA_INACTIVE) to the
// window losing activation, WM_ACTIVATEAPP to every top-level window when the
// program as a whole gains or loses activation, then WM_NCACTIVATE and
// WM_ACTIVATE(WA_ACTIVE or WA_CLICKACTIVE) to the new one, whose top-level
// window then takes the focus unless a handler of WM_ACTIVATE already gave it
// to one of its descendants. A focus change sends WM_KILLFOCUS to the old
// window (wParam the new one) before WM_SETFOCUS to the new (wParam the old),
// the order the program's leave-field checks depend on.
#pragma once

#include "platform/win32/user/user_types.h"

// ---- SetActiveWindow ----
// Activates the top-level window of hWnd. Answers the window that was active.
HWND SetActiveWindow(HWND hWnd);
// ---- GetActiveWindow ----
HWND GetActiveWindow();
// ---- SetForegroundWindow ----
// The program is the only one on its screen: as SetActiveWindow.
BOOL SetForegroundWindow(HWND hWnd);
// ---- GetForegroundWindow ----
HWND GetForegroundWindow();
// ---- SetFocus ----
// NULL takes the focus away. A window that is hidden, disabled, or has a
// hidden, disabled or minimised ancestor cannot take the focus (NULL, and the
// focus stays where it was). A window of a top-level window that is not active
// activates that one first. Answers the window that had the focus.
HWND SetFocus(HWND hWnd);
// ---- GetFocus ----
HWND GetFocus();
// ---- SetCapture ----
// Every mouse message goes to the capture window until it is released, in
// its client coordinates. The previous capture window gets
// WM_CAPTURECHANGED with the new one in lParam. Answers the previous one.
HWND SetCapture(HWND hWnd);
// ---- ReleaseCapture ----
BOOL ReleaseCapture();
// ---- GetCapture ----
HWND GetCapture();

// Activates a window for a mouse click (WA_CLICKACTIVE).
void ActivateByClick(HWND topLevel);
// A window was hidden or is being destroyed: the focus goes to its parent (to
// nothing for a top-level window) when it held it, and another top-level
// window becomes active when it was the active one.
void MoveFocusFromHidden(HWND hwnd);
// A window was disabled: the focus goes to nothing when it held it, and the
// capture ends when it or a descendant held it.
void MoveFocusFromDisabled(HWND hwnd);
// A window is leaving the table: the focus, activation and capture forget it
// without messages.
void ForgetWindow(HWND hwnd);

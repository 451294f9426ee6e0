// The spin box, window class "KORALWIN_SPINBOX": an up and a down arrow
// button stacked in one small window beside an edit. Like a tiny vertical
// scroll bar it sends its parent WM_VSCROLL with SB_LINEUP or SB_LINEDOWN,
// once at the press, again after 400 ms and then every 50 ms while the
// button is held and the pointer stays on it. The edit with built-in spin
// buttons draws its buttons with the same geometry.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

class CWnd;

constexpr const char *kSpinBoxClassName = "KORALWIN_SPINBOX";

// Bits of a spin control's state word.
constexpr uint16_t kSpinDisabled = 1;
constexpr uint16_t kSpinHidden = 2;
constexpr uint16_t kSpinPointerOutside = 4;
constexpr uint16_t kSpinUpperPressed = 8;
constexpr uint16_t kSpinLowerPressed = 16;

// The auto-repeat timers: the first delay, then the repeats.
constexpr UINT_PTR kSpinDelayTimer = 500;
constexpr UINT_PTR kSpinRepeatTimer = 501;
constexpr UINT kSpinDelay = 400;
constexpr UINT kSpinRepeat = 50;

LRESULT CALLBACK SbWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class for the instance and for the resource library's;
// answers 1.
int RegisterSpinBoxClass(HINSTANCE instance);
BOOL CreateSpinBoxWindow(CWnd &window, DWORD style, const RECT &rect, CWnd *parent, UINT id);

// The arrow size of buttons w wide and h high (both halves together).
int SpinArrowSize(int width, int height);
// Draws both buttons into `area` of the device context. A bordered area
// (an edit with WS_BORDER) shares its left edge with the edit's frame.
void DrawSpinButtons(HDC dc, const RECT &area, uint16_t state, bool bordered);

// The borders a control's window draws around itself by its aggregate's
// border style, on the screen and scaled for a printer, and the text colour
// that stays readable on a disabled control.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"

// The mode in which the border is drawn on the window; any other is a
// printer's, whose unit is a twip.
constexpr int kBorderModeWindow = 6;

// The border widths of a window border of the style (left, top, right,
// bottom); false for styles without a border of their own (0, 7, 8 and
// unknown ones). Style 3 has a border of no width.
bool ControlBorderInsets(int32_t style, RECT &out);
// Draws the style's border inside the rectangle: true when the style draws
// one (1, 2, 4, 5, 6, 9 and 10).
bool DrawBorderStyle(HDC dc, const RECT &rect, int32_t style, COLORREF shadow, HBRUSH fill, int mode);
// The border widths in twips for printing on the device.
void GetBorderInsets(HDC dc, int32_t style, RECT &out);
// The system's grey text, else the button shadow, unless the colour is
// already that; then the fallback.
COLORREF PickTextColor(COLORREF color, COLORREF fallback);

// The design grid a form window shows under its controls while it is
// designed: one black dot at each crossing of the grid's rows and columns.
#pragma once

#include "platform/win32/gdi/gdi.h"

// Draws the grid over the region on a background of the form's colour. The
// first column is at 0 when the form is scrolled sideways, else one step
// in; the first row likewise. Steps of 1 or less draw nothing.
void DrawDesignGrid(HDC dc, const RECT &region, POINT steps, bool scrolledAcross, bool scrolledDown, COLORREF formColor);

// Logical to device coordinates with the drawing layer's own rounding:
// device = (logical - window origin) x viewport extent / window extent +
// viewport origin, rounded to the nearest integer with halves away from zero.
// Drawing calls convert here and hand cairo device pixels only.
#pragma once

#include "platform/win32/gdi/dc.h"

// a * b / c rounded to nearest, halves away from zero; c must not be 0.
long MulDivRound(long a, long b, long c);

// Device points here are surface pixels: a window DC's surface origin is
// included (LPtoDP and DPtoLP leave it out, as callers count from the DC).
POINT ToDevice(const DcState &state, POINT logical);
POINT ToLogical(const DcState &state, POINT device);
// A logical rectangle as device pixels, corners ordered.
RECT RectToDevice(const DcState &state, const RECT &logical);
// A logical width along x (pen widths) or height along y (font heights) in device units.
int WidthToDevice(const DcState &state, int width);
int HeightToDevice(const DcState &state, int height);

// The scale units in which forms and their controls hold and script every
// length, and their conversions to and from screen pixels. Arithmetic is in
// 80-bit floating point; a length becomes pixels truncated toward zero, and
// pixels become a length without rounding.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"

enum ScaleUnit : int32_t {
  kScaleCharacters = 0,  // the character cell: its width across, its row height down
  kScaleTwips = 1,
  kScalePoints = 2,
  kScaleInches = 3,
  kScaleCentimetres = 4,
  kScaleMillimetres = 5,
  kScalePixels = 6,
};

// A unit outside 0-6 converts everything to 0, both ways.
int32_t ScaleUnitsToPixels(long double value, int32_t unit, int32_t dotsPerInch, long double cellSize);
long double PixelsToScaleUnits(long double pixels, int32_t unit, long double dotsPerInch, long double cellSize);

// The screen's dots per inch across and down, read once.
int32_t GetScreenDpiX();
int32_t GetScreenDpiY();

// A font's measures on the screen.
bool GetFontTextMetrics(HFONT font, TEXTMETRICA &metrics);
// The narrowest of ".", " " and "|", less 1 for a proportional font (one whose
// average width is not that of "|"), at least 1.
int32_t GetFontMinCharWidth(HFONT font, TEXTMETRICA &metrics);
int32_t GetFontTextWidth(HFONT font, const char *text);

// The icon bitmaps of companions: a bitmap of the resource library whose
// black, greys and white take the button colours of the screen, so that
// the icon looks like the buttons around it.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"

// The button colours an icon's black, greys and white become.
struct CompanionButtonColors {
  COLORREF text, shadow, face, highlight;
};
// The screen's button colours.
CompanionButtonColors ScreenButtonColors();
// Of the first sixteen colour-table entries (at most `count`): black
// becomes the button-text colour, grey 128 the button shadow, grey 192 the
// button face and white the button highlight.
void RemapCompanionColors(RGBQUAD *table, uint32_t count, const CompanionButtonColors &colors);
// The bitmap `id` of the resource library with its colours remapped, as a
// bitmap of the screen, and its size; null when the library has no such
// bitmap or its data does not hold a whole uncompressed picture.
HBITMAP LoadCompanionBitmap(int32_t id, SIZE &size);

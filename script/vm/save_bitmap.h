// Writing a bitmap out as a BMP file, as the run time's image commands save
// what they hold.
#pragma once

#include "platform/win32/gdi/gdi_types.h"

// Writes the bitmap (its pixels read through the screen's device context,
// with the palette when the screen is palette-based) into the file, giving
// a name without an extension the bitmap type's default one. Depths become
// 1, 4, 8 or 24 bits. Returns 1, or 0 when the file cannot be made or a
// write falls short (the file is then deleted).
int SaveBitmapAsBmp(HBITMAP bitmap, HPALETTE palette, const char *fileName);

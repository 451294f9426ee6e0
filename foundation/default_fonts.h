// The shared default fonts: the program's default face (resource text
// 31215) at 10 points, made once on first use and kept for the program's
// life. Kinds 1 and 2 are italic; kind 3 is the font of the program's own
// dialogs.
#pragma once

#include "platform/win32/gdi/gdi_types.h"

constexpr int kDefaultFontPlain = 0;
constexpr int kDefaultFontItalic = 1;
constexpr int kDefaultFontDialog = 3;

// The shared font of a kind from 0 to 3; null for any other kind.
HFONT GetDefaultFont(int kind);

// How the printer driver picks a device font: the font-enumeration
// callbacks it hands to EnumFontFamilies, each filling the LOGFONT request
// passed as the callback's data.
#pragma once

#include "platform/win32/gdi/gdi.h"

// The best score seen since the last reset; one for the whole program.
void ResetPrinterFontScore();
unsigned PrinterFontBestScore();

// Scores each enumerated font for the pitch the request asks for: a device
// font 0x1000, plus 0x4000 when its average width and weight are the
// request's and it is italic where italic is asked; otherwise a TrueType font
// 0x2000; plus 0x800 for the modern family and 0x8000 for a fixed pitch. A
// font scoring above the best so far becomes the request, which keeps its
// width. Enumeration always goes on.
int CALLBACK EnumPrinterFontsProc(const LOGFONTA *font, const TEXTMETRICA *metrics, DWORD type, LPARAM request);

// A numbered font takes the charset and the pitch and family of the
// device's font of its face (the face compared in any case).
int CALLBACK EnumPrFontsProc(const LOGFONTA *font, const TEXTMETRICA *metrics, DWORD type, LPARAM request);

// The brushes and pens of the forms' colours: each colour's solid brush and
// one-pixel pen is made once and kept until the caches are freed.
#pragma once

#include "platform/win32/gdi/gdi_types.h"

HBRUSH GetCachedSolidBrush(COLORREF color);
HPEN GetCachedSolidPen(COLORREF color);
// Deletes every cached brush and pen (a form window's end).
void FreeBrushAndPenCaches();

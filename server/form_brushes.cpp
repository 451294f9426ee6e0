// The program's brush and pen caches by colour.
#include "server/form_brushes.h"

#include <map>

#include "platform/win32/gdi/gdi.h"

namespace {

// Hands out one shared GDI brush and one pen for each colour, made on first request, so callers
// must not delete what they get.
std::map<COLORREF, HBRUSH> &CachedBrushes() {
  static std::map<COLORREF, HBRUSH> brushes;
  return brushes;
}

std::map<COLORREF, HPEN> &CachedPens() {
  static std::map<COLORREF, HPEN> pens;
  return pens;
}

}  // namespace

HBRUSH GetCachedSolidBrush(COLORREF color) {
  // A new colour enters the map as null, so a creation that failed is tried again on the next
  // call.
  HBRUSH &brush = CachedBrushes()[color];
  if (!brush) brush = CreateSolidBrush(color);
  return brush;
}

HPEN GetCachedSolidPen(COLORREF color) {
  HPEN &pen = CachedPens()[color];
  if (!pen) pen = CreatePen(PS_SOLID, 1, color);
  return pen;
}

void FreeBrushAndPenCaches() {
  for (auto &[color, brush] : CachedBrushes())
    if (brush) DeleteObject(brush);
  for (auto &[color, pen] : CachedPens())
    if (pen) DeleteObject(pen);
  // Without the clearing, the next request would return a handle that has just been deleted.
  CachedBrushes().clear();
  CachedPens().clear();
}

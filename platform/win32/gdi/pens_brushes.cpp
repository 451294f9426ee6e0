// Creating pens and brushes. A pattern brush copies the first 8 x 8 pixels
// of its bitmap, so the bitmap may be deleted afterwards, as on Windows.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/objects.h"

// ---- CreatePen ----
HPEN CreatePen(int style, int width, COLORREF color) {
  RequireDrawingThread();
  // A negative width is stored as 0, so widths -3 and 0 give the same pen. The y half of the POINT
  // is filled with 0.
  LOGPEN log{static_cast<UINT>(style), POINT{width < 0 ? 0 : width, 0}, color};
  return CreatePenIndirect(&log);
}

// ---- CreatePenIndirect ----
HPEN CreatePenIndirect(const LOGPEN *log) {
  RequireDrawingThread();
  // Only the bits under PS_STYLE_MASK are tested; bits outside it pass and stay in the stored log.
  if (!log || (log->lopnStyle & PS_STYLE_MASK) > PS_ALTERNATE) return nullptr;
  auto pen = std::make_shared<PenObject>();
  pen->log = *log;
  return static_cast<HPEN>(InsertObject(pen));
}

// ---- CreateSolidBrush ----
HBRUSH CreateSolidBrush(COLORREF color) {
  RequireDrawingThread();
  LOGBRUSH log{BS_SOLID, color, 0};
  return CreateBrushIndirect(&log);
}

// ---- CreateHatchBrush ----
HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  RequireDrawingThread();
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  LOGBRUSH log{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
  return CreateBrushIndirect(&log);
}

// ---- CreatePatternBrush ----
HBRUSH CreatePatternBrush(HBITMAP handle) {
  RequireDrawingThread();
  LOGBRUSH log{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(handle)};
  return CreateBrushIndirect(&log);
}

// ---- CreateBrushIndirect ----
HBRUSH CreateBrushIndirect(const LOGBRUSH *log) {
  RequireDrawingThread();
  if (!log) return nullptr;
  auto brush = std::make_shared<BrushObject>();
  brush->log = *log;
  switch (log->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
    case BS_HATCHED: break;
    case BS_PATTERN: {
      // For a pattern brush lbHatch holds a bitmap handle, the one CreatePatternBrush put there.
      // It is looked up now, and a handle that finds no bitmap yields null before anything is
      // inserted.
      auto bitmap = FindObjectOf<BitmapObject>(reinterpret_cast<HGDIOBJ>(log->lbHatch), OBJ_BITMAP);
      if (!bitmap) return nullptr;
      const Surface &source = *bitmap->surface;
      // A 32 x 5 bitmap gives an 8 x 5 pattern: a short side is kept as it is, not padded or
      // repeated to 8.
      int width = std::min(source.width(), 8), height = std::min(source.height(), 8);
      auto pattern = std::make_shared<Surface>(width, height, source.format());
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pattern->Set(x, y, source.Get(x, y));
      brush->pattern = pattern;
      break;
    }
    default: return nullptr;
  }
  // Inserted last, so a refused style or bitmap leaves no entry behind.
  return static_cast<HBRUSH>(InsertObject(brush));
}

// Rectangle fills and single pixels: FillRect, FrameRect, InvertRect,
// DrawFocusRect, Set/GetPixel and the flood fills. FillRect and FrameRect copy
// the brush whatever the DC's ROP2, as on Windows; the focus rectangle is a
// dotted XOR frame, so drawing it twice removes it.
#include <algorithm>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

constexpr uint8_t kPatCopy = 0xF0;
constexpr uint8_t kDstInvert = 0x55;

// Fills device boxes of a logical rectangle's DC with a brush under a table.
BOOL FillBoxes(HDC hdc, const std::vector<RECT> &logical, HBRUSH handle, uint8_t table) {
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return FALSE;
  std::shared_ptr<BrushObject> brush;
  if (handle) {
    brush = FindObjectOf<BrushObject>(handle, OBJ_BRUSH);
    if (!brush) return FALSE;
  }
  DrawingScope scope(*dc);
  Surface &target = *dc->Target();
  BrushSource source(dc->state, brush.get(), target);
  Painter painter(target, dc->Clip(), table);
  for (const RECT &rect : logical) painter.FillBox(RectToDevice(dc->state, rect), source);
  return TRUE;
}

// A metafile has no fill of its own: the brush is selected around a pattern
// blit of each box, as the records of any other producer show it.
BOOL RecordBoxes(HDC hdc, const std::vector<RECT> &boxes, HBRUSH brush, DWORD rop) {
  HGDIOBJ previous = brush ? SelectObject(hdc, brush) : nullptr;
  if (brush && !previous) return FALSE;
  for (const RECT &r : boxes) PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  if (previous) SelectObject(hdc, previous);
  return TRUE;
}

}  // namespace

// ---- FillRect ----
int FillRect(HDC hdc, const RECT *rect, HBRUSH brush) {
  RequireDrawingThread();
  if (!rect || !brush) return FALSE;
  if (RecorderOf(hdc)) return RecordBoxes(hdc, {*rect}, brush, PATCOPY);
  return FillBoxes(hdc, {*rect}, brush, kPatCopy);
}

// ---- FrameRect ----
// A one-unit frame inside the rectangle.
int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush) {
  RequireDrawingThread();
  if (!rect || !brush) return FALSE;
  RECT r = NormalizedRect(*rect);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  const std::vector<RECT> sides = {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                                   RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1},
                                   RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  if (RecorderOf(hdc)) return RecordBoxes(hdc, sides, brush, PATCOPY);
  return FillBoxes(hdc, sides, brush, kPatCopy);
}

// ---- InvertRect ----
BOOL InvertRect(HDC hdc, const RECT *rect) {
  RequireDrawingThread();
  if (!rect) return FALSE;
  if (RecorderOf(hdc)) return RecordBoxes(hdc, {*rect}, nullptr, DSTINVERT);
  // The inversion takes no pattern, but a box without a brush is not
  // painted at all: any solid brush lets every pixel through.
  return FillBoxes(hdc, {*rect}, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), kDstInvert);
}

// ---- DrawFocusRect ----
// Every other pixel of the frame, on the checkerboard of device pixels,
// inverted.
BOOL DrawFocusRect(HDC hdc, const RECT *rect) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || !rect) return FALSE;
  DrawingScope scope(*dc);
  RECT box = RectToDevice(dc->state, *rect);
  if (box.right <= box.left || box.bottom <= box.top) return TRUE;
  Painter painter(*dc->Target(), dc->Clip(), kDstInvert);
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) painter.Plot(x, y, 0);
  };
  for (int x = box.left; x < box.right; ++x) {
    dot(x, box.top);
    if (box.bottom - 1 > box.top) dot(x, box.bottom - 1);
  }
  for (int y = box.top + 1; y < box.bottom - 1; ++y) {
    dot(box.left, y);
    if (box.right - 1 > box.left) dot(box.right - 1, y);
  }
  return TRUE;
}

// ---- SetPixel ----
// Answers the colour actually set, CLR_INVALID outside the clip.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  RequireDrawingThread();
  if (MetafileRecorder *recorder = RecorderOf(hdc)) {
    recorder->Call(*FindDC(hdc), MetaCall::SetPixel, {x, y, static_cast<int32_t>(color)});
    return color;
  }
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = ToDevice(dc->state, POINT{x, y});
  if (!dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  DrawingScope scope(*dc);
  Surface &target = *dc->Target();
  uint32_t pixel = DevicePixel(*dc, color);
  target.Set(p.x, p.y, pixel);
  return ColorOfPixel(pixel);
}

// ---- GetPixel ----
COLORREF GetPixel(HDC hdc, int x, int y) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = ToDevice(dc->state, POINT{x, y});
  if (!dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  StartDrawing(*dc);
  return ColorOfPixel(dc->Target()->Get(p.x, p.y));
}

// ---- ExtFloodFill ----
// A four-connected fill with the DC's brush: FLOODFILLBORDER fills up to
// pixels of the colour, FLOODFILLSURFACE fills pixels of the colour.
BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return FALSE;
  DrawingScope scope(*dc);
  Surface &target = *dc->Target();
  Region clip = dc->Clip();
  POINT start = ToDevice(dc->state, POINT{x, y});
  uint32_t key = DevicePixel(*dc, color);
  auto fillable = [&](int px, int py) {
    bool match = target.Get(px, py) == key;
    return type == FLOODFILLSURFACE ? match : !match;
  };
  if (!clip.Contains(start.x, start.y) || !fillable(start.x, start.y)) return FALSE;
  // Mark the area first, then paint it, so a brush whose colour matches the
  // key cannot make the walk run on forever.
  std::vector<uint8_t> seen(static_cast<size_t>(target.width()) * target.height(), 0);
  std::vector<POINT> stack{start}, area;
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    size_t at = static_cast<size_t>(p.y) * target.width() + p.x;
    if (!clip.Contains(p.x, p.y) || seen[at] || !fillable(p.x, p.y)) continue;
    seen[at] = 1;
    area.push_back(p);
    stack.push_back(POINT{p.x + 1, p.y});
    stack.push_back(POINT{p.x - 1, p.y});
    stack.push_back(POINT{p.x, p.y + 1});
    stack.push_back(POINT{p.x, p.y - 1});
  }
  BrushSource brush(dc->state, dc->state.brush.object.get(), target);
  for (const POINT &p : area) {
    std::optional<uint32_t> pixel = brush(p.x, p.y);
    if (pixel) target.Set(p.x, p.y, *pixel);
  }
  return TRUE;
}

// ---- FloodFill ----
BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) {
  RequireDrawingThread();
  return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER);
}

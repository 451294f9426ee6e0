// Display DCs over backing surfaces and the scrolling pixel move. The DC's
// surface origin carries every drawing call to the window's place on the
// surface; its system region keeps it off other windows.
#include "platform/win32/gdi/window_surface.h"

#include <vector>

#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/gdi.h"

namespace {

void Aim(DeviceContext &dc, std::shared_ptr<Surface> surface, POINT origin, const Region &allowed) {
  dc.screen = std::move(surface);
  dc.wholeScreen = false;
  dc.state.surfaceOrigin = origin;
  dc.state.clip.reset();
  dc.system = allowed;
}

}  // namespace

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const Region &allowed) {
  HDC hdc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (std::shared_ptr<DeviceContext> dc = FindDC(hdc)) Aim(*dc, std::move(surface), origin, allowed);
  return hdc;
}

BOOL RetargetSurfaceDC(HDC hdc, std::shared_ptr<Surface> surface, POINT origin, const Region &allowed) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || dc->kind != DcKind::Display) return FALSE;
  Aim(*dc, std::move(surface), origin, allowed);
  return TRUE;
}

BOOL ScrollDevicePixels(HDC hdc, int dx, int dy, const RECT &scroll, const RECT &clip, Region *uncovered) {
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) return FALSE;
  const POINT origin = dc->state.surfaceOrigin;
  Region drawable = dc->Clip();
  Region source(scroll);
  source.Offset(origin.x, origin.y);
  source.Intersect(drawable);
  Region limit(scroll);
  limit.Intersect(Region(clip));
  limit.Offset(origin.x, origin.y);
  limit.Intersect(drawable);
  Region moved = source;
  moved.Offset(dx, dy);
  moved.Intersect(limit);

  Surface &surface = *dc->Target();
  DrawingScope drawing(*dc);
  // Read every source pixel before writing any, so overlapping moves copy
  // what was there.
  std::vector<std::vector<uint32_t>> copies;
  const std::vector<RECT> rects = moved.Rects();
  for (const RECT &r : rects) {
    std::vector<uint32_t> &copy = copies.emplace_back();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) copy.push_back(surface.Get(x - dx, y - dy));
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT &r = rects[i];
    size_t at = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) surface.Set(x, y, copies[i][at++]);
  }
  if (uncovered) {
    *uncovered = limit;
    uncovered->Subtract(moved);
    uncovered->Offset(-origin.x, -origin.y);
  }
  return TRUE;
}

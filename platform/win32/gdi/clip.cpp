// Region objects and the clip of a DC. The clip is kept in device pixels, so
// a region selected before the mapping changes stays where it was put, and
// SaveDC/RestoreDC carry it with the rest of the state.
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

std::shared_ptr<RegionObject> FindRegion(HRGN handle) { return FindObjectOf<RegionObject>(handle, OBJ_REGION); }

// The clip a DC would have with no application clip: its whole surface, or
// the whole plane for a DC that has none (a metafile DC keeps its clip too,
// for the players and callers that ask it).
Region WholeSurface(DeviceContext &dc) {
  constexpr LONG kPlane = 1 << 30;
  Surface *target = dc.Target();
  return target ? Region(RECT{0, 0, target->width(), target->height()}) : Region(RECT{-kPlane, -kPlane, kPlane, kPlane});
}

int ChangeClip(HDC hdc, const RECT &logical, bool exclude) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return ERROR;
  if (dc->recorder)
    dc->recorder->Call(*dc, exclude ? MetaCall::ExcludeClipRect : MetaCall::IntersectClipRect,
                       {logical.left, logical.top, logical.right, logical.bottom});
  Region rect(RectToDevice(dc->state, logical));
  Region clip = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
  if (exclude) {
    clip.Subtract(rect);
  } else {
    clip.Intersect(rect);
  }
  dc->state.clip = clip;
  return clip.Complexity();
}

}  // namespace

// ---- CreateRectRgn ----
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  RequireDrawingThread();
  auto region = std::make_shared<RegionObject>();
  region->region = Region(RECT{left, top, right, bottom});
  return static_cast<HRGN>(InsertObject(region));
}

// ---- CreateRectRgnIndirect ----
HRGN CreateRectRgnIndirect(const RECT *rect) {
  RequireDrawingThread();
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

// ---- SetRectRgn ----
BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> region = FindRegion(handle);
  if (!region) return FALSE;
  region->region = Region(RECT{left, top, right, bottom});
  return TRUE;
}

// ---- CombineRgn ----
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> target = FindRegion(destination), first = FindRegion(source1);
  if (!target || !first) return ERROR;
  if (mode == RGN_COPY) {
    target->region = first->region;
    return target->region.Complexity();
  }
  std::shared_ptr<RegionObject> second = FindRegion(source2);
  if (!second) return ERROR;
  Region result = first->region;
  switch (mode) {
    case RGN_AND: result.Intersect(second->region); break;
    case RGN_OR: result.Unite(second->region); break;
    case RGN_XOR: result.Xor(second->region); break;
    case RGN_DIFF: result.Subtract(second->region); break;
    default: return ERROR;
  }
  target->region = result;
  return result.Complexity();
}

// ---- OffsetRgn ----
int OffsetRgn(HRGN handle, int dx, int dy) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> region = FindRegion(handle);
  if (!region) return ERROR;
  region->region.Offset(dx, dy);
  return region->region.Complexity();
}

// ---- GetRgnBox ----
int GetRgnBox(HRGN handle, LPRECT rect) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> region = FindRegion(handle);
  if (!region || !rect) return ERROR;
  *rect = region->region.Box();
  return region->region.Complexity();
}

// ---- PtInRegion ----
BOOL PtInRegion(HRGN handle, int x, int y) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> region = FindRegion(handle);
  return region && region->region.Contains(x, y);
}

// ---- EqualRgn ----
BOOL EqualRgn(HRGN handle1, HRGN handle2) {
  RequireDrawingThread();
  std::shared_ptr<RegionObject> a = FindRegion(handle1), b = FindRegion(handle2);
  return a && b && a->region == b->region;
}

// ---- SelectClipRgn ----
// The DC keeps a copy; null removes the clip.
int SelectClipRgn(HDC hdc, HRGN handle) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return ERROR;
  std::shared_ptr<RegionObject> region = handle ? FindRegion(handle) : nullptr;
  if (handle && !region) return ERROR;
  if (dc->recorder) dc->recorder->ClipRegion(*dc, region ? &region->region : nullptr);
  if (!region) {
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  Region clip = region->region;
  clip.Offset(dc->state.surfaceOrigin.x, dc->state.surfaceOrigin.y);
  dc->state.clip = clip;
  return clip.Complexity();
}

// ---- GetClipRgn ----
// 1 with the clip copied into the region, 0 when the DC has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN handle) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  std::shared_ptr<RegionObject> region = FindRegion(handle);
  if (!dc || !region) return -1;
  if (!dc->state.clip) return 0;
  region->region = *dc->state.clip;
  region->region.Offset(-dc->state.surfaceOrigin.x, -dc->state.surfaceOrigin.y);
  return 1;
}

// ---- IntersectClipRect ----
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  RequireDrawingThread();
  return ChangeClip(hdc, RECT{left, top, right, bottom}, false);
}

// ---- ExcludeClipRect ----
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  RequireDrawingThread();
  return ChangeClip(hdc, RECT{left, top, right, bottom}, true);
}

// ---- GetClipBox ----
// The smallest rectangle around what may be drawn, in logical units.
int GetClipBox(HDC hdc, LPRECT rect) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || !rect) return ERROR;
  Region clip = dc->Clip();
  RECT box = clip.Box();
  POINT a = ToLogical(dc->state, POINT{box.left, box.top});
  POINT b = ToLogical(dc->state, POINT{box.right, box.bottom});
  *rect = NormalizedRect(RECT{a.x, a.y, b.x, b.y});
  return clip.Complexity();
}

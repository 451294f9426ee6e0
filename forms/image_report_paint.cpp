// The image control on a report page: the painter its aggregate calls to
// put the picture into a page area (in twips), either drawn into the
// page's device context by the control's alignment or, for a page served
// to a browser, filed as the page's image item.
#include "forms/image_control.h"

#include "forms/panel_aggregate.h"
#include "forms/scale_units.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int32_t kImageRenderHtml = 2;
constexpr int kImagePaintZoomed = 2;
constexpr int32_t kImageTwipsPerInch = 1440;

// Twips of the page in the screen pixels a page's item is placed in.
LONG ImageTwipsToPixels(LONG twips, int32_t dpi) { return static_cast<LONG>(int64_t{twips} * dpi / kImageTwipsPerInch); }

}  // namespace

int32_t RenderImageControl(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  auto &image = static_cast<COrvikImage &>(control);
  RECT element{};
  image.Aggregate().RenderRect(element, 0);
  OffsetRect(&element, area.left, area.top);
  // Nothing of an element that starts outside the area.
  if (element.left >= area.right || element.top >= area.bottom) return 0;
  if (flags & kImageRenderHtml) {
    const int32_t dpiX = GetScreenDpiX(), dpiY = GetScreenDpiY();
    image.RenderHtml(RECT{ImageTwipsToPixels(element.left, dpiX), ImageTwipsToPixels(element.top, dpiY),
                          ImageTwipsToPixels(element.right, dpiX), ImageTwipsToPixels(element.bottom, dpiY)});
    return 1;
  }
  image.RefreshBoundPicture();
  // Drawn in device pixels, clipped to the area.
  RECT device = element, clip = area;
  LPtoDP(dc, reinterpret_cast<POINT *>(&device), 2);
  LPtoDP(dc, reinterpret_cast<POINT *>(&clip), 2);
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  image.SetPaintInfo(&device, 1, 1);
  image.Paint(dc, kImagePaintZoomed);
  image.ClearPaintInfo();
  RestoreDC(dc, saved);
  return 1;
}

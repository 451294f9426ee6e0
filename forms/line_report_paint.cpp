// The line on a report page: the painter its aggregate calls to put the rule
// into a page area (in twips), drawn into the page's device context or, for
// a page served to a browser, filed as the page's rule item.
#include <algorithm>

#include "forms/line_control.h"
#include "forms/panel_aggregate.h"
#include "forms/scale_units.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int32_t kLineRenderHtml = 2;
constexpr int32_t kLineTwipsPerInch = 1440;

LONG LineTwipsToPixels(LONG twips, int32_t dpi) { return static_cast<LONG>(int64_t{twips} * dpi / kLineTwipsPerInch); }

}  // namespace

int32_t COrvikLine::PaintForReport(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  auto &line = static_cast<COrvikLine &>(control);
  RECT element{};
  line.Aggregate().RenderRect(element, 0);
  OffsetRect(&element, area.left, area.top);
  // Nothing of a line that starts outside the area.
  if (element.left < area.left || element.top < area.top || element.left >= area.right ||
      element.top >= area.bottom)
    return 0;
  const int32_t dpiX = GetScreenDpiX(), dpiY = GetScreenDpiY();
  if (flags & kLineRenderHtml) {
    RECT pixels{LineTwipsToPixels(element.left, dpiX), LineTwipsToPixels(element.top, dpiY),
                LineTwipsToPixels(element.right, dpiX), LineTwipsToPixels(element.bottom, dpiY)};
    if (pixels.right < pixels.left) std::swap(pixels.left, pixels.right);
    line.RenderHtml(pixels);
    return 1;
  }
  line.m_shown = true;
  // The ends are taken in twips whatever the container's unit, and the pen
  // is as wide as its pixels on a form.
  HPEN pen = line.CreateLinePen(line.m_size * kLineTwipsPerInch / dpiY);
  DrawRule(dc, pen, element.top, element.left, element.right);
  DeleteObject(pen);
  return 1;
}

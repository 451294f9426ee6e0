// A form painted into a device context that is not its window's (a printed
// page): positions and sizes come from the form units of the controls at
// the form's paint factors, so the page shows the form at the printer's
// scale rather than at the screen's.
#include "forms/line_control.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/dc.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "server/form_window.h"

long double CDefWind::PaintZoomX() { return PaintScalingSet() ? HorizontalFactor() : GetCharWidth(); }

long double CDefWind::PaintZoomY() { return PaintScalingSet() ? VerticalFactor() : GetRowHeight(); }

void CDefWind::PaintInto(CDC *dc, const RECT *, UINT flags) {
  PaintFormContents(*dc);
  PaintChildWindows(*dc, flags);
}

void CDefWind::PaintFormContents(HDC dc) {
  const int saved = ::SaveDC(dc);
  ::SelectObject(dc, DisplayFont());
  const COLORREF background = BackgroundColor();
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    if (!control || control->Kind() != kControlLine || !control->IsOnCurrentPage()) continue;
    control->SetPaintInfo(nullptr, PaintZoomX(), PaintZoomY());
    ::SetBkColor(dc, background);
    control->Paint(dc, COrvikLine::kLinePaintZoomed);
    control->ClearPaintInfo();
  }
  ::RestoreDC(dc, saved);
}

void CDefWind::PaintChildWindows(HDC dc, UINT flags) {
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    HWND window = control ? ControlWindowHandle(control) : nullptr;
    if (!window || !::IsWindowVisible(window)) continue;
    auto *view = static_cast<IControlPaintView *>(control->GetInterface(IID_IPaintView));
    if (!view) continue;
    view->SetPaintInfo(nullptr, PaintZoomX(), PaintZoomY());
    RECT place{};
    view->GetPixelRect(place);
    if (::GetWindowLongPtrA(window, GWL_STYLE) & WS_BORDER) {
      ::FrameRect(dc, &place, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::InflateRect(&place, -1, -1);
    }
    const int saved = ::SaveDC(dc);
    ::OffsetViewportOrgEx(dc, place.left, place.top, nullptr);
    ::IntersectClipRect(dc, 0, 0, place.right - place.left, place.bottom - place.top);
    RECT clip{};
    if (::GetClipBox(dc, &clip) != NULLREGION) control->Paint(dc, static_cast<int>(flags));
    view->ClearPaintInfo();
    ::RestoreDC(dc, saved);
  }
}

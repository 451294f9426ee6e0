// The form window's surface: its colour under everything, then the
// windowless controls of the current page (its lines), which the control
// windows then cover where they lie over them.
#include "forms/control_container.h"
#include "forms/panel_object.h"
#include "platform/mfc/dc.h"
#include "platform/win32/gdi/gdi.h"
#include "server/form_brushes.h"
#include "server/form_window.h"

void CDefWind::PaintCells(CDC *dc, HFONT, const RECT &, const RECT &update, int32_t, int32_t) {
  ::FillRect(*dc, &update, GetCachedSolidBrush(BackgroundColor()));
  PaintContainer(*dc);
}

void CDefWind::PaintContainer(HDC dc) {
  const COLORREF background = BackgroundColor();
  for (COrvikPanelObject *control : m_controls) {
    if (control->Kind() != kControlLine || !control->IsOnCurrentPage()) continue;
    control->SetPaintInfo(nullptr, GetCharWidth(), GetRowHeight());
    ::SetBkColor(dc, background);
    control->Paint(dc, 0);
    control->ClearPaintInfo();
  }
}

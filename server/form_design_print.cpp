// A form printed through the window's page loop: only the pages that hold
// controls are printed, each with the form turned to that page, and the
// controls' extent is shrunk to fit the printable part of the page.
#include <algorithm>

#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/dc.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"

namespace {

// Page numbers a form can have.
constexpr UINT kFormPageLimit = 256;

}  // namespace

void CDefFormWind::OnPrepareDC(CDC *, CKXWPrintInfo *info) {
  info->continuePrinting = false;
  if (GetControlCount() == 0) return;
  const CPrintDialog &dialog = *info->printDialog;
  const bool ranged = (dialog.m_pd.Flags & PD_PAGENUMS) != 0;
  // Controls that all show on every page (page 0) are printed once, on
  // page 1, rather than not at all.
  bool everyPageOnly = true;
  for (int32_t index = 0; index < GetControlCount() && everyPageOnly; ++index)
    if (COrvikPanelObject *control = GetControl(index)) everyPageOnly = control->PageNo() == 0;
  if (everyPageOnly) {
    info->continuePrinting = info->currentPage == 1;
    return;
  }
  for (UINT page = info->currentPage; page < kFormPageLimit; ++page) {
    if (ranged && page > dialog.m_pd.nToPage) return;
    for (int32_t index = 0; index < GetControlCount(); ++index) {
      COrvikPanelObject *control = GetControl(index);
      if (!control || control->PageNo() != static_cast<int32_t>(page)) continue;
      info->currentPage = page;
      info->continuePrinting = true;
      return;
    }
  }
}

void CDefFormWind::OnPrint(CDC *dc, CKXWPrintInfo *info) {
  Aggregate().PageNo(static_cast<int32_t>(info->currentPage), 1);
  CDefWind::OnPrint(dc, info);
}

void CDefFormWind::ScaleToPage(CDC *dc) {
  // The controls are painted from the form's corner, so what must fit is
  // the room from there to the far edges of the controls.
  LONG right = 0, bottom = 0;
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    auto *view = control ? static_cast<IControlPaintView *>(control->GetInterface(IID_IPaintView)) : nullptr;
    if (!view) continue;
    view->SetPaintInfo(nullptr, HorizontalFactor(), VerticalFactor());
    RECT place{};
    view->GetPixelRect(place);
    view->ClearPaintInfo();
    right = std::max(right, place.right);
    bottom = std::max(bottom, place.bottom);
  }
  const long double width = dc->GetDeviceCaps(HORZRES) - dc->GetDeviceCaps(PHYSICALOFFSETX);
  const long double height = dc->GetDeviceCaps(VERTRES) - dc->GetDeviceCaps(PHYSICALOFFSETY);
  const long double across = right > width ? width / right : 1;
  const long double down = bottom > height ? height / bottom : 1;
  MultiplyPaintFactors(std::min(across, down));
}

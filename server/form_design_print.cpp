// A form printed through the class library's page loop: only the pages that
// hold controls are printed, each with the form turned to that page.
#include "forms/panel_object.h"
#include "platform/mfc/print_info.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"

namespace {

// Page numbers a form can have.
constexpr UINT kFormPageLimit = 256;

}  // namespace

void CDefFormWind::PreparePrinting(CPrintInfo &info) {
  info.m_bContinuePrinting = FALSE;
  if (GetControlCount() == 0) return;
  const bool ranged = info.m_pPD && (info.m_pPD->m_pd.Flags & PD_PAGENUMS) != 0;
  for (UINT page = info.m_nCurPage; page < kFormPageLimit; ++page) {
    if (ranged && page > info.GetToPage()) return;
    for (int32_t index = 0; index < GetControlCount(); ++index) {
      COrvikPanelObject *control = GetControl(index);
      if (!control || control->PageNo() != static_cast<int32_t>(page)) continue;
      info.m_nCurPage = page;
      info.m_bContinuePrinting = TRUE;
      return;
    }
  }
}

void CDefFormWind::BeginPrintPage(CPrintInfo &info) { Aggregate().PageNo(static_cast<int32_t>(info.m_nCurPage), 1); }

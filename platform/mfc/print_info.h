// CPrintInfo: what a print job of a view carries from the print dialog
// through the page loop: the dialog, the page range, the page being printed
// and whether to go on, and the rectangle a page may be drawn in.
#pragma once

#include <memory>

#include "platform/mfc/geometry.h"
#include "platform/mfc/print_dialog.h"

class CPrintInfo {
 public:
  CPrintInfo();
  CPrintInfo(const CPrintInfo &) = delete;
  CPrintInfo &operator=(const CPrintInfo &) = delete;

  void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
  void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
  UINT GetToPage() const { return m_pPD->m_pd.nToPage; }

  std::unique_ptr<CPrintDialog> m_printDialog;  // owns what m_pPD points at
  CPrintDialog *m_pPD;
  BOOL m_bDirect = FALSE;  // print on the default printer without the dialog
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 0;
  CString m_strPageDesc;
  LPVOID m_lpUserData = nullptr;
  CRect m_rectDraw;
};

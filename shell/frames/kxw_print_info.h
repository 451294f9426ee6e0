// A window's print job: the print dialog with the page range, whether to
// print without it, the page being printed and whether to go on, the page's
// rectangle in logical units, a value of the window's own and the title.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/mfc/geometry.h"
#include "platform/mfc/print_dialog.h"
#include "platform/mfc/string.h"

constexpr UINT kUnboundedLastPage = 0xFFFF;

struct CKXWPrintInfo {
  CKXWPrintInfo();
  UINT MinPage() const { return printDialog->m_pd.nMinPage; }
  UINT MaxPage() const { return printDialog->m_pd.nMaxPage; }
  void SetMaxPage(UINT page) { printDialog->m_pd.nMaxPage = static_cast<WORD>(page); }

  std::unique_ptr<CPrintDialog> printDialog;
  int32_t reserved = 0;
  bool direct = false;
  bool continuePrinting = true;
  UINT currentPage = 1;
  CRect pageRect;
  int32_t userValue = 0;
  CString title;
};

// A window's print job: the print dialog of a page range from 1 to an
// unbounded last page until the window says how many it has.
#include "shell/frames/kxw_print_info.h"

CKXWPrintInfo::CKXWPrintInfo()
    : printDialog(std::make_unique<CPrintDialog>(
          FALSE, PD_ALLPAGES | PD_NOSELECTION | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE)) {
  printDialog->m_pd.nMinPage = 1;
  printDialog->m_pd.nMaxPage = kUnboundedLastPage;
}

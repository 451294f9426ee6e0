// The print job's information: a page range of 1 to 0xFFFF until the view
// says how many pages it has.
#include "platform/mfc/print_info.h"

CPrintInfo::CPrintInfo()
    : m_printDialog(std::make_unique<CPrintDialog>(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)),
      m_pPD(m_printDialog.get()) {
  SetMinPage(1);
  SetMaxPage(0xFFFF);
  m_pPD->m_pd.nFromPage = 1;
  m_pPD->m_pd.nToPage = 0xFFFF;
}

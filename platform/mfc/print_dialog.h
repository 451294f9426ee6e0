// CPrintDialog: the print dialog of the class library over PrintDlgA. It
// keeps the PRINTDLG block, reads the chosen printer's names and device mode
// back out of it, and makes a DC for that printer. The blocks belong to the
// object and are freed with it.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/string.h"
#include "platform/win32/comdlg/print_dialog.h"

class CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly,
                        DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                        CWnd *pParentWnd = nullptr);
  ~CPrintDialog() override;

  INT_PTR DoModal() override;
  // The default printer's setup without a dialog, with its DC.
  BOOL GetDefaults();

  DEVMODEA *GetDevMode() const;
  CString GetDriverName() const;
  CString GetDeviceName() const;
  CString GetPortName() const;
  // A DC for the chosen printer (also kept in m_pd.hDC); null when none can be made.
  HDC CreatePrinterDC();
  int GetCopies() const { return m_pd.nCopies; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }

  PRINTDLGA m_pd{};

 private:
  CString NameAt(WORD DEVNAMES::*offset) const;
};

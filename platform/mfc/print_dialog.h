// CPrintDialog: the print dialog of the class library over PrintDlgA. It
// keeps the PRINTDLG block, reads the chosen printer's names and device mode
// back out of it, and makes a DC for that printer. The blocks belong to the
// object and are freed with it, unless it works on another's block (the
// second form). While the dialog runs the object is its window: OnInitDialog
// and OnOK are the usual overrides (OnOK ends with the dialog's own OK), and
// the Setup button makes the object of the Print Setup dialog through
// AttachOnSetup, on the same block.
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
  // Works on the caller's block, which it neither fills nor frees.
  explicit CPrintDialog(PRINTDLGA &pdInit);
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

  // The object of the Print Setup dialog opened from this one; the dialog
  // deletes it when the setup dialog ends.
  virtual CPrintDialog *AttachOnSetup();

 private:
  PRINTDLGA m_pdActual{};

 public:
  PRINTDLGA &m_pd;

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnPrintSetup();

 private:
  friend UINT_PTR CALLBACK AfxPrintDialogHook(HWND, UINT, WPARAM, LPARAM);
  CString NameAt(WORD DEVNAMES::*offset) const;
  DECLARE_MESSAGE_MAP()
};

// The hook of every CPrintDialog: attaches the object to its dialog.
UINT_PTR CALLBACK AfxPrintDialogHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

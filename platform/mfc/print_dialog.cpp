// The class library's print dialog over the print dialog's data.
#include "platform/mfc/print_dialog.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/message_box.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd *pParentWnd) {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
  m_pd.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() { return PrintDlgA(&m_pd) ? IDOK : IDCANCEL; }

BOOL CPrintDialog::GetDefaults() {
  const DWORD flags = m_pd.Flags;
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC), m_pd.hDC = nullptr;
  m_pd.Flags = flags | PD_RETURNDEFAULT | PD_RETURNDC;
  const BOOL done = PrintDlgA(&m_pd);
  m_pd.Flags = flags;
  return done;
}

DEVMODEA *CPrintDialog::GetDevMode() const {
  return m_pd.hDevMode ? static_cast<DEVMODEA *>(GlobalLock(m_pd.hDevMode)) : nullptr;
}

CString CPrintDialog::NameAt(WORD DEVNAMES::*offset) const {
  if (!m_pd.hDevNames) return CString();
  const auto *bytes = static_cast<const char *>(GlobalLock(m_pd.hDevNames));
  CString name(bytes + reinterpret_cast<const DEVNAMES *>(bytes)->*offset);
  GlobalUnlock(m_pd.hDevNames);
  return name;
}

CString CPrintDialog::GetDriverName() const { return NameAt(&DEVNAMES::wDriverOffset); }
CString CPrintDialog::GetDeviceName() const { return NameAt(&DEVNAMES::wDeviceOffset); }
CString CPrintDialog::GetPortName() const { return NameAt(&DEVNAMES::wOutputOffset); }

HDC CPrintDialog::CreatePrinterDC() {
  if (!m_pd.hDevNames) return nullptr;
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  DEVMODEA *mode = GetDevMode();
  m_pd.hDC = ::CreateDC(GetDriverName(), GetDeviceName(), GetPortName(), mode);
  if (mode) GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}

// The class library's print dialog over the print dialog's data.
#include "platform/mfc/print_dialog.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include <memory>

#include "platform/mfc/message_map.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/user/message_box.h"

// Runs PrintDlgA over a PRINTDLG block and makes the object the window of the dialog while it is
// up. DoModal, or OnPrintSetup for the nested dialog, leaves the object in a per-thread pointer,
// and the hook picks it up at WM_INITDIALOG and subclasses the window. The chosen printer stays in
// the block's global handles, from which the name, device mode and DC methods work.
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

BEGIN_MESSAGE_MAP(CPrintDialog, CDialog)
ON_COMMAND(psh1, OnPrintSetup)
END_MESSAGE_MAP()

namespace {

// The object whose dialog is being made: the Print (or lone Print Setup)
// dialog's, then the Print Setup dialog's opened from it.
thread_local CPrintDialog *printDialogBeingMade = nullptr;

}  // namespace

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd *pParentWnd) : m_pd(m_pdActual) {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
  m_pParentWnd = pParentWnd;
  m_pd.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_pd.nCopies = 1;
}

CPrintDialog::CPrintDialog(PRINTDLGA &pdInit) : m_pd(pdInit) {}

CPrintDialog::~CPrintDialog() {
  // Comparing addresses tells the two forms apart: an object on a caller's block, or a setup
  // object on its parent's, frees nothing.
  if (&m_pd != &m_pdActual) return;
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() {
  // The hooks attach the objects; a caller's own hooks are not kept.
  m_pd.Flags |= PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
  m_pd.lpfnPrintHook = AfxPrintDialogHook;
  m_pd.lpfnSetupHook = AfxPrintDialogHook;
  if (!m_pd.hwndOwner && m_pParentWnd) m_pd.hwndOwner = m_pParentWnd->GetSafeHwnd();
  // The previous value is put back afterwards, so a print dialog run while another is being made
  // does not lose the outer one's object.
  CPrintDialog *outer = printDialogBeingMade;
  printDialogBeingMade = this;
  const BOOL chosen = PrintDlgA(&m_pd);
  printDialogBeingMade = outer;
  if (m_hWnd) Detach();
  return chosen ? IDOK : IDCANCEL;
}

// The new object refers to this one's block, so choices made in Print Setup appear here directly.
CPrintDialog *CPrintDialog::AttachOnSetup() { return new CPrintDialog(m_pd); }

UINT_PTR CALLBACK AfxPrintDialogHook(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CPrintDialog *dialog = printDialogBeingMade;
  if (!dialog || dialog->m_hWnd) return FALSE;
  // Cleared once taken, so that the hook of a later dialog does not attach to the same object.
  printDialogBeingMade = nullptr;
  dialog->SubclassWindow(hWnd);
  return dialog->OnInitDialog();
}

void CPrintDialog::OnPrintSetup() {
  std::unique_ptr<CPrintDialog> setup(AttachOnSetup());
  CPrintDialog *outer = printDialogBeingMade;
  printDialogBeingMade = setup.get();
  Default();  // the dialog runs Print Setup
  printDialogBeingMade = outer;
  // The window is let go before the unique_ptr deletes the object. An override of AttachOnSetup
  // may return null; the setup dialog then runs without an object.
  if (setup && setup->m_hWnd) setup->Detach();
}

// The dialog's own OK and Cancel take the choices and end it.
void CPrintDialog::OnOK() { Default(); }

void CPrintDialog::OnCancel() { Default(); }

BOOL CPrintDialog::GetDefaults() {
  const DWORD flags = m_pd.Flags;
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC), m_pd.hDC = nullptr;
  m_pd.Flags = flags | PD_RETURNDEFAULT | PD_RETURNDC;
  const BOOL done = PrintDlgA(&m_pd);
  // The two request flags last for this call only, and the caller's flags return whether it
  // succeeds or fails.
  m_pd.Flags = flags;
  return done;
}

DEVMODEA *CPrintDialog::GetDevMode() const {
  // The block is returned locked, so the caller must call GlobalUnlock on m_pd.hDevMode when done,
  // as CreatePrinterDC does.
  return m_pd.hDevMode ? static_cast<DEVMODEA *>(GlobalLock(m_pd.hDevMode)) : nullptr;
}

CString CPrintDialog::NameAt(WORD DEVNAMES::*offset) const {
  if (!m_pd.hDevNames) return CString();
  const auto *bytes = static_cast<const char *>(GlobalLock(m_pd.hDevNames));
  // The DEVNAMES offsets count characters from the start of the block, which in the ANSI form are
  // bytes. The string is copied before the unlock.
  CString name(bytes + reinterpret_cast<const DEVNAMES *>(bytes)->*offset);
  GlobalUnlock(m_pd.hDevNames);
  return name;
}

CString CPrintDialog::GetDriverName() const { return NameAt(&DEVNAMES::wDriverOffset); }
CString CPrintDialog::GetDeviceName() const { return NameAt(&DEVNAMES::wDeviceOffset); }
CString CPrintDialog::GetPortName() const { return NameAt(&DEVNAMES::wOutputOffset); }

HDC CPrintDialog::CreatePrinterDC() {
  if (!m_pd.hDevNames) return nullptr;
  // The earlier DC dies here, so a handle returned by a previous call must no longer be used.
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  DEVMODEA *mode = GetDevMode();
  m_pd.hDC = ::CreateDC(GetDriverName(), GetDeviceName(), GetPortName(), mode);
  if (mode) GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}

// The attachment of colour and font dialog objects to their windows.
#include "platform/mfc/common_dialog.h"

#include "platform/win32/user/focus.h"

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

namespace {

// The object whose dialog is being made; runs nest, each keeps the one
// before.
thread_local CCommonDialog *commonDialogBeingMade = nullptr;

}  // namespace

CCommonDialog::CCommonDialog(CWnd *pParentWnd) { m_pParentWnd = pParentWnd; }

void CCommonDialog::OnOK() { Default(); }

void CCommonDialog::OnCancel() { Default(); }

HWND CCommonDialog::OwnerHandle() const {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  return owner ? owner : GetActiveWindow();
}

INT_PTR CCommonDialog::RunAttached(const std::function<BOOL()> &run) {
  CCommonDialog *outer = commonDialogBeingMade;
  commonDialogBeingMade = this;
  const BOOL chosen = run();
  commonDialogBeingMade = outer;
  if (m_hWnd) Detach();
  return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CCommonDialog::AttachingHook(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CCommonDialog *dialog = commonDialogBeingMade;
  if (!dialog || dialog->m_hWnd) return FALSE;
  commonDialogBeingMade = nullptr;
  dialog->SubclassWindow(hWnd);
  return dialog->OnInitDialog();
}

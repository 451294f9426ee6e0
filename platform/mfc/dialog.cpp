// CDialog over the window layer's dialogs: the object is attached to the
// dialog window as it is made, its procedure is AfxDlgProc, and OK and
// Cancel reach OnOK and OnCancel through the message map.
#include "platform/mfc/dialog.h"

#include "platform/mfc/message_map.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

// Runs dialogs modally or modeless and ties each window to its object through a creation hook.
// DoModal and the Create calls set the hook just before the window is made and clear it
// afterwards. In between, WM_INITDIALOG reaches AfxDlgProc, which finds the object by its handle,
// so the attachment must already be in place. OK and Cancel come in through the message map and
// end the run with their own IDs.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

// Keeps the pointer, not a copy, so a name string must live until DoModal has run.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd *pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

// Looked up at each run, so the parent's window may be created after this object is constructed.
HWND CDialog::ParentHandle() const { return m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr; }

BOOL CDialog::InitModalIndirect(const void *lpDialogTemplate, CWnd *pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  // A null template is stored as well, and a DoModal after that falls back to the template name.
  return lpDialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
  HookNextCreatedWindow();
  // A template in memory wins over the name, and it stays set for later runs too.
  INT_PTR result =
      m_lpDialogTemplate
          ? DialogBoxIndirectParamA(AfxGetResourceHandle(), m_lpDialogTemplate, ParentHandle(), AfxDlgProc, 0)
          : DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, ParentHandle(), AfxDlgProc, 0);
  // A run that never made its window (refused, non-interactive, a bad
  // template) leaves the hook set: nothing may take it later.
  UnhookCreatedWindow();
  return result;
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd *pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  m_pParentWnd = pParentWnd;
  HookNextCreatedWindow();
  HWND made = CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, ParentHandle(), AfxDlgProc, 0);
  UnhookCreatedWindow();
  return made != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(const void *lpDialogTemplate, CWnd *pParentWnd) {
  m_pParentWnd = pParentWnd;
  HookNextCreatedWindow();
  // The template is passed on without being stored, so a later DoModal does not see it.
  HWND made = CreateDialogIndirectParamA(AfxGetResourceHandle(), lpDialogTemplate, ParentHandle(), AfxDlgProc, 0);
  UnhookCreatedWindow();
  return made != nullptr;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }

void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd *pWndCtrl) {
  // TRUE in the last argument makes the message read the first as a window handle; with 0 there,
  // as in the two methods above, it means next or previous. The message also keeps the default
  // button in step with the focus, which a bare SetFocus would not.
  if (pWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->GetSafeHwnd()), TRUE);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }

// The ID is in the low word; the high word holds DC_HASDEFID when there is a default button, so
// mask the result before comparing it with an ID.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

BOOL CDialog::OnInitDialog() { return TRUE; }

// EndDialog is meant for a modal run; a modeless dialog overrides this and OnCancel to call
// DestroyWindow.
void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG *pMsg) {
  if (!m_hWnd || !pMsg) return FALSE;
  // Mouse, paint and other messages take the normal route. TRUE from the call below means the key
  // has been dealt with and must not be dispatched again.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  // FALSE leaves the message to the dialog manager's default handling.
  if (message != WM_INITDIALOG) return FALSE;
  // The cast gives null both for a window without an object and for an object that is not a
  // CDialog; TRUE then lets the default focus be set.
  auto *dialog = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(hWnd));
  return dialog ? dialog->OnInitDialog() : TRUE;
}

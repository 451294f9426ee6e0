// The administrator's logon and the confirmation that creates a security
// database. The password is read into a buffer that is wiped as soon as the
// engine has checked it; the open handle is the administrator's access, so
// nothing keeps the password afterwards.
#include "ide/dialogs/protect_logon_dialog.h"

#include <cstring>

#include "controls/dialog_object.h"
#include "foundation/res_string.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/dialog_prompts.h"
#include "ide/dialogs/secret_text.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr UINT kConfirmRequest = 33497;
constexpr UINT kPasswordPrompt = 33498;
constexpr UINT kPasswordsDiffer = 33501;
constexpr UINT kWrongPassword = 33522;
constexpr UINT kCannotOpen = 33526;
constexpr int kRequestLength = 255;

}  // namespace

INT_PTR CLogonToProtectDialog::DoModal(HWND owner) {
  const INT_PTR result = RunDialogWithObject(this, kTemplate, owner, &DialogProc);
  ClearPromptText();
  return result;
}

INT_PTR CALLBACK CLogonToProtectDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CLogonToProtectDialog>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS:
      if (id == kPasswordEdit) ShowPromptText(kPasswordPrompt);
      return TRUE;
    case EN_CHANGE:
      if (id == kPasswordEdit)
        EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, kPasswordEdit)) > 0);
      return TRUE;
    case BN_CLICKED:
      if (id == IDOK) self->OnOK(dialog);
      else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

void CLogonToProtectDialog::OnInitDialog(HWND dialog) {
  SendDlgItemMessageA(dialog, kPasswordEdit, EM_LIMITTEXT, kPasswordLength, 0);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  if (m_mode == kConfirmation) SetDlgItemTextA(dialog, kRequest, LoadResourceText(kConfirmRequest, kRequestLength).c_str());
  CenterWindowOnFrame(dialog);
}

void CLogonToProtectDialog::OnOK(HWND dialog) {
  const SecretText password(dialog, kPasswordEdit);
  if (password.empty()) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  if (m_mode == kConfirmation) Confirm(dialog, password.c_str());
  else LogOn(dialog, password.c_str());
}

void CLogonToProtectDialog::LogOn(HWND dialog, const char *password) {
  // A security database that is there but cannot be opened is not created
  // over: it is reported as one that cannot be opened now.
  if (!m_system.IsAvailable() && !DbSystemFileExists()) {
    CLogonToProtectDialog confirmation(m_system, kConfirmation, password);
    if (confirmation.DoModal(dialog) == IDOK) EndDialog(dialog, IDOK);
    return;
  }
  if (m_system.OpenAsAdministrator(password)) {
    EndDialog(dialog, IDOK);
    return;
  }
  if (m_system.IsBusy()) {
    ShowTextBox(kCannotOpen, dialog);
    return;
  }
  if (++m_failures >= kMostFailures) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  ShowTextBox(kWrongPassword, dialog);
  SetFocus(GetDlgItem(dialog, kPasswordEdit));
  SendDlgItemMessageA(dialog, kPasswordEdit, EM_SETSEL, 0, -1);
}

// The two passwords are compared as typed: a password keeps its case.
void CLogonToProtectDialog::Confirm(HWND dialog, const char *password) {
  if (!m_carried || std::strcmp(password, m_carried) != 0) {
    ShowTextBox(kPasswordsDiffer, dialog);
    EndDialog(dialog, IDCANCEL);
    return;
  }
  if (!m_system.CreateDatabaseSystem(password)) {
    ShowTextBox(kCannotOpen, dialog);
    EndDialog(dialog, IDCANCEL);
    return;
  }
  EndDialog(dialog, IDOK);
}

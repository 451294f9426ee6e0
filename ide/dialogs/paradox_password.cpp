// The Paradox password prompt: a masked edit whose OK is enabled only while
// it holds a text, over the focused form control's window.
#include "ide/dialogs/paradox_password.h"

#include <string.h>

#include <string>

#include "controls/dialog_object.h"
#include "foundation/file_name.h"
#include "foundation/frame_window_handles.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/secret_text.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"

// Asks for one password and writes it straight into the caller's buffer.
// PromptParadoxPasswordDialog empties the buffer, then runs a dialog object that keeps pointers to
// it and to the table name, and DialogProc fills it when OK is clicked. The answer is read from
// the buffer and not from DoModal's result, so a cancelled dialog leaves it empty and gives false.
INT_PTR CParadoxPassword::DoModal(HWND owner) { return RunDialogWithObject(this, kTemplate, owner, &DialogProc); }

INT_PTR CALLBACK CParadoxPassword::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CParadoxPassword>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == kPasswordEdit && HIWORD(wParam) == EN_CHANGE) {
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, kPasswordEdit)) > 0);
    return TRUE;
  }
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    const SecretText typed(dialog, kPasswordEdit);
    strncpy(self->m_password, typed.c_str(), kPasswordLength);
    // strncpy writes no ending null when the text has all 31 characters, so the last of the 32
    // bytes is set here.
    self->m_password[kPasswordLength] = '\0';
    EndDialog(dialog, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
  }
  return TRUE;
}

void CParadoxPassword::OnInitDialog(HWND dialog) {
  SendDlgItemMessageA(dialog, kPasswordEdit, EM_LIMITTEXT, kPasswordLength, 0);
  if (m_table && *m_table) {
    char caption[128] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    // The template's caption is kept as the second part: "vault.db" before "Table Password" gives
    // "vault.db - Table Password".
    SetWindowTextA(dialog, (std::string(GetFileNamePart(m_table)) + " - " + caption).c_str());
  }
  // OK starts disabled because the edit is empty; from then on each EN_CHANGE sets it by the
  // text's length.
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  CenterWindowOnFrame(dialog);
}

bool PromptParadoxPasswordDialog(char *password, const char *table) {
  explicit_bzero(password, CParadoxPassword::kPasswordLength + 1);
  CWnd *control = GetFocusedFormControl();
  CParadoxPassword dialog(password, table);
  dialog.DoModal(control ? control->GetSafeHwnd() : GetFrameWindow());
  return password[0] != '\0';
}

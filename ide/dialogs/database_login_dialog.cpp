// The database login dialog: the password is read into a self-wiping
// buffer, joined to the user name only for the open it is tried with, and
// the joined text is wiped unless it opened the database.
#include "ide/dialogs/database_login_dialog.h"

#include <string.h>

#include "controls/dialog_object.h"
#include "data/engine/engine_results.h"
#include "foundation/frame_window_handles.h"
#include "foundation/runtime_error.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/secret_text.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"

// Runs the login as a modal loop: RunDatabaseLogin builds the dialog object, DialogProc routes the
// button clicks to it, and OnOK tries what was typed through the caller's callback. Only a zero
// result ends the dialog with IDOK. The login then passes through m_login to the caller's string,
// which must be filled before the dialog object goes out of scope, since its destructor wipes
// m_login.
COpenDatabase::~COpenDatabase() { explicit_bzero(m_login.data(), m_login.size()); }

INT_PTR COpenDatabase::DoModal(HWND owner) { return RunDialogWithObject(this, kTemplate, owner, &DialogProc); }

INT_PTR CALLBACK COpenDatabase::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<COpenDatabase>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (LOWORD(wParam) == IDOK) self->OnOK(dialog);
  else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return TRUE;
}

void COpenDatabase::OnInitDialog(HWND dialog) {
  // EM_LIMITTEXT does not count the ending null, so 31 characters fit the 32-byte buffer that OnOK
  // reads the user name into.
  for (int id : {kUserEdit, kPasswordEdit}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kTextLength, 0);
  SetDlgItemTextA(dialog, kDatabaseLabel, m_database.c_str());
  SetDlgItemTextA(dialog, kUserEdit, m_user.c_str());
  CenterWindowOnFrame(dialog);
}

void COpenDatabase::OnOK(HWND dialog) {
  char user[kTextLength + 1] = {};
  GetDlgItemTextA(dialog, kUserEdit, user, sizeof user);
  const SecretText password(dialog, kPasswordEdit);
  std::string login = std::string(user) + "/" + password.c_str();
  const uint16_t result = m_tryOpen(login);
  if (result == 0) {
    m_login = std::move(login);
    EndDialog(dialog, IDOK);
    return;
  }
  explicit_bzero(login.data(), login.size());
  ReportEngineError(result, false);
  const PendingError error = PendingRuntimeError();
  // The pending error is copied and cleared before the box is shown, so a refused attempt does not
  // stay pending after the user has been told.
  PendingRuntimeError() = {};
  ShowErrorMessage(error.number, error.text.c_str(), dialog);
  SetFocus(GetDlgItem(dialog, kPasswordEdit));
  // Selecting from 0 to -1 marks the whole refused password, so the next typing replaces it.
  SendDlgItemMessageA(dialog, kPasswordEdit, EM_SETSEL, 0, -1);
}

bool RunDatabaseLogin(const std::string &alias, const std::string &defaultUser, std::string &login,
                      const DatabaseLoginTry &tryOpen) {
  CWnd *control = GetFocusedFormControl();
  // A configured "sales/x1" offers just "sales"; without a slash, find gives npos and substr keeps
  // the whole text.
  COpenDatabase dialog(alias, defaultUser.substr(0, defaultUser.find('/')), tryOpen);
  if (dialog.DoModal(control ? control->GetSafeHwnd() : GetFrameWindow()) != IDOK) return false;
  login = dialog.Login();
  return true;
}

// The user dialog: its fields, their checks and the write to the security
// database. Texts that do not fit their fields cannot be typed (the edits
// are limited to the field widths), and the password goes from the edit to
// the engine through buffers that are wiped.
#include "ide/dialogs/user_dialog.h"

#include <string.h>

#include <cstring>
#include <string>

#include "controls/dialog_object.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "ide/dialogs/dialog_prompts.h"
#include "ide/dialogs/level_edit.h"
#include "ide/dialogs/secret_text.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr UINT kModifyCaption = 33487;
constexpr UINT kEnterPassword = 33506;
constexpr UINT kEnterGroup = 33507;
constexpr UINT kEnterUser = 33508;
// Shown for a failed update as well as for a failed addition.
constexpr UINT kCannotAdd = 33505;
constexpr int kCaptionLength = 255;

constexpr FieldPrompt kUserPrompts[] = {{CUserDialog::kLevel, 33488},    {CUserDialog::kUser, 33509},
                                    {CUserDialog::kGroup, 33510},    {CUserDialog::kPassword, 33511},
                                    {CUserDialog::kFullName, 33512}};

// Pairs an edit with the longest text it accepts; OnInitDialog applies each pair through
// EM_LIMITTEXT.
struct Limit {
  int id;
  size_t length;
};
// The lengths come from the record's own arrays, less one for the terminating zero, so they follow
// a change of the field widths.
constexpr Limit kLimits[] = {{CUserDialog::kUser, sizeof DbSystemUser::user - 1},
                             {CUserDialog::kGroup, sizeof DbSystemUser::group - 1},
                             {CUserDialog::kPassword, sizeof DbSystemUser::password - 1},
                             {CUserDialog::kFullName, sizeof DbSystemUser::fullName - 1}};

// Takes at most 63 characters. The password is not read this way, since the returned string is not
// wiped; OnOK uses SecretText for it.
std::string UserItemText(HWND dialog, int id) {
  char text[64] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Refuses an empty field: the message, and the focus in the field.
bool Filled(HWND dialog, int id, bool filled, UINT message) {
  if (filled) return true;
  ShowTextBox(message, dialog);
  SetFocus(GetDlgItem(dialog, id));
  return false;
}

// Clearing the whole array first leaves no tail of a longer old value. Copying at most N - 1
// characters keeps the last byte zero: in an array of 8, a text of 10 is cut to 7.
template <size_t N>
void CopyField(char (&field)[N], const std::string &text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

}  // namespace

INT_PTR CUserDialog::DoModal(HWND owner) {
  const INT_PTR result = RunDialogWithObject(this, kTemplate, owner, &DialogProc);
  ClearPromptText();
  return result;
}

INT_PTR CALLBACK CUserDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CUserDialog>(dialog, message, lParam);
  // The result is passed through because it tells the dialog manager whether to set the initial
  // focus itself.
  if (message == WM_INITDIALOG) return self->OnInitDialog(dialog);
  if (message == kRefocusMessage) {
    RefocusLevel(dialog, static_cast<int>(wParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (HIWORD(wParam)) {
    case EN_SETFOCUS: ShowFieldPrompt(kUserPrompts, id); return TRUE;
    case EN_KILLFOCUS:
      if (id == kLevel) CheckLevelOnLeave(dialog, id);
      return TRUE;
    case BN_CLICKED:
      if (id == IDOK) self->OnOK(dialog);
      else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

BOOL CUserDialog::OnInitDialog(HWND dialog) {
  for (const Limit &limit : kLimits) SendDlgItemMessageA(dialog, limit.id, EM_LIMITTEXT, limit.length, 0);
  SetLevelText(dialog, kLevel, m_mode == kNew ? kLowestLevel : m_user.accessLevel);
  CenterWindowOnFrame(dialog);
  // A new user starts with empty edits and the default focus; everything below fills in an
  // existing record.
  if (m_mode == kNew) return TRUE;
  SetWindowTextA(dialog, LoadResourceText(kModifyCaption, kCaptionLength).c_str());
  SetDlgItemTextA(dialog, kUser, m_user.user);
  SetDlgItemTextA(dialog, kGroup, m_user.group);
  SetDlgItemTextA(dialog, kFullName, m_user.fullName);
  // User and group are fixed for an existing user. OnOK still reads them from the disabled edits,
  // so the record keeps both.
  for (int id : {kUser, kUserLabel, kGroup, kGroupLabel}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  // The password edit is left empty rather than filled from the record.
  SetFocus(GetDlgItem(dialog, kPassword));
  return FALSE;  // the focus is set
}

void CUserDialog::OnOK(HWND dialog) {
  const std::string user = UserItemText(dialog, kUser), group = UserItemText(dialog, kGroup);
  const std::string fullName = UserItemText(dialog, kFullName);
  const SecretText password(dialog, kPassword);
  int level = 0;
  // The level is checked before the empty fields, and nothing has been copied or written when a
  // check fails.
  if (!ReadLevel(dialog, kLevel, level, true)) {
    SetFocus(GetDlgItem(dialog, kLevel));
    return;
  }
  // The tests stop at the first failure, so the user gets one message and the focus goes to that
  // field. An empty password is refused only for a new user.
  if (!Filled(dialog, kUser, !user.empty(), kEnterUser) || !Filled(dialog, kGroup, !group.empty(), kEnterGroup) ||
      !Filled(dialog, kPassword, m_mode == kModify || !password.empty(), kEnterPassword))
    return;
  // Starting from m_user carries over whatever the dialog does not edit.
  DbSystemUser record = m_user;
  CopyField(record.user, user);
  CopyField(record.group, group);
  CopyField(record.fullName, fullName);
  // Removes the password copied along with m_user, so that only the typed one, or zeros, reaches
  // the engine.
  std::memset(record.password, 0, sizeof record.password);
  std::strncpy(record.password, password.c_str(), sizeof record.password - 1);
  record.accessLevel = static_cast<uint16_t>(level);
  bool written;
  if (m_mode == kNew) {
    // These texts forming a logon already means the user is there.
    written = !m_system.CheckUserLogon(record) && m_system.AddUser(record);
  } else {
    written = m_system.UpdateUser(record);
  }
  // Wiped before the result is looked at, so both outcomes are covered and the copy into m_user
  // below holds no password. Unlike a plain memset, explicit_bzero is not optimised away.
  explicit_bzero(record.password, sizeof record.password);
  // After a failure the dialog stays open with its entries and m_user is unchanged, so the user
  // can correct them or cancel.
  if (!written) {
    ShowTextBox(kCannotAdd, dialog);
    return;
  }
  m_user = record;
  RuntimeHost().RefreshNavigator();
  EndDialog(dialog, IDOK);
}

// The start-up check of the security database and the user logon dialog,
// over the security-system object of the database layer.
#include "controls/database_logon.h"

#include <cctype>
#include <cstring>

#include "data/engine/dbf_security_system.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_presenter.h"
#include "controls/dialog_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Asks for a group, a user and a password, and decides what becomes of them. DialogProc routes
// messages to OnInitDialog and OnOK; OnOK either checks the logon and makes it the session's, or
// in answer mode keeps it for the caller. CheckDatabaseSystem runs the checking mode and
// AnswerEngineLogonRequest the answer mode. Both create the CDbSystem, lend it to the dialog by
// reference and release it when the dialog has ended. Copies of the password are wiped along the
// way.
constexpr UINT kCaption = 20616;
constexpr UINT kEnterPassword = 33506;
constexpr UINT kEnterGroup = 33507;
constexpr UINT kEnterUser = 33508;
constexpr UINT kUserPrompt = 33513;
constexpr UINT kGroupPrompt = 33514;
constexpr UINT kPasswordPrompt = 33515;
constexpr UINT kLogonFailed = 33521;
constexpr UINT kRetryOpen = 33527;
constexpr UINT kCannotOpenLogged = 33529;
constexpr UINT kLogonNotAskedLogged = 33530;
constexpr int kMessageAlertCaption = 55;
constexpr int kTextLength = 255;

constexpr size_t kNameLength = 8;
constexpr size_t kPasswordLength = 16;

struct EditField {
  int id;
  size_t limit;
  UINT prompt;
  UINT missing;
};
// In the order OK checks them.
constexpr EditField kFields[] = {{CUserLogonDialog::kGroupEdit, kNameLength, kGroupPrompt, kEnterGroup},
                                 {CUserLogonDialog::kUserEdit, kNameLength, kUserPrompt, kEnterUser},
                                 {CUserLogonDialog::kPasswordEdit, kPasswordLength, kPasswordPrompt, kEnterPassword}};

// The edit's text; longer than `limit` comes back longer, never cut.
std::string ItemText(HWND dialog, int id) {
  // The buffer holds 63 characters, well above the limits of 8 and 16, so OnOK can tell a text
  // that is too long from one that fits. It is wiped because it may have held the password.
  char text[64] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  std::string result(text);
  explicit_bzero(text, sizeof text);
  return result;
}

// Copies a logon text into the engine's record in the engine's character
// set.
void ToEngineText(char (&field)[32], const char *text) {
  // strncpy fills the rest of its 31 bytes with zeros, so a short text leaves nothing of a longer
  // earlier one there. The conversion then works in place.
  std::strncpy(field, text, sizeof field - 1);
  LocaleAnsiToOem(field);
}

}  // namespace

// In answer mode the password stays in m_answer until here, so a caller must copy Answer() while
// the dialog object still lives.
CUserLogonDialog::~CUserLogonDialog() { explicit_bzero(m_answer.password, sizeof m_answer.password); }

INT_PTR CUserLogonDialog::DoModal(HWND owner) { return RunDialogWithObject(this, kTemplate, owner, &DialogProc); }

INT_PTR CALLBACK CUserLogonDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CUserLogonDialog>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;  // the group edit, the first tab stop, takes the focus
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == EN_SETFOCUS) {
    // An id that is not in the table leaves the status prompt as it was.
    for (const EditField &field : kFields)
      if (field.id == id) RuntimeHost().SetStatusPromptText(LoadResourceText(field.prompt, kTextLength), true);
    return TRUE;
  }
  // BN_CLICKED is 0, and so is the high word when the dialog manager turns Enter and Esc into IDOK
  // and IDCANCEL; both keys therefore get past this test.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  if (id == IDOK) {
    self->OnOK(dialog);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

void CUserLogonDialog::OnInitDialog(HWND dialog) {
  SetWindowTextA(dialog, LoadResourceText(kCaption, kTextLength).c_str());
  // EM_LIMITTEXT holds back typing but not a text set by a program, which is why OnOK measures the
  // lengths again.
  for (const EditField &field : kFields)
    SendDlgItemMessageA(dialog, field.id, EM_LIMITTEXT, field.limit, 0);
  CenterWindowOnFrame(dialog);
}

void CUserLogonDialog::OnOK(HWND dialog) {
  std::string texts[3];
  // The indexes follow kFields: 0 is the group, 1 the user, 2 the password. The first empty one
  // ends the attempt before m_failures is touched, so a missing text does not count as a failed
  // logon.
  for (size_t i = 0; i < 3; ++i) {
    texts[i] = ItemText(dialog, kFields[i].id);
    if (texts[i].empty()) {
      ShowErrorBox(LoadResourceText(kFields[i].missing, kTextLength), dialog);
      SetFocus(GetDlgItem(dialog, kFields[i].id));
      // All three are wiped, since a password may already have been read.
      for (std::string &text : texts) explicit_bzero(text.data(), text.size());
      return;
    }
  }
  // Names are case-blind and kept upper-cased, as a script's logon keeps
  // them; a password keeps its case.
  for (std::string *name : {&texts[0], &texts[1]})
    for (char &c : *name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DbSystemUser logon{};
  // A text longer than its field is no logon: a cut password could be
  // another user's.
  bool fits = true;
  // A group of exactly 8 characters fits; a password of 17 does not, and the record then stays
  // blank.
  for (size_t i = 0; i < 3; ++i) fits = fits && texts[i].size() <= kFields[i].limit;
  if (fits) {
    std::memcpy(logon.group, texts[0].data(), texts[0].size());
    std::memcpy(logon.user, texts[1].data(), texts[1].size());
    std::memcpy(logon.password, texts[2].data(), texts[2].size());
  }
  for (std::string &text : texts) explicit_bzero(text.data(), text.size());
  // Only texts that fit are kept as an answer. One that is too long takes the failure path below
  // in answer mode too, and counts there.
  if (fits && m_answerMode) {
    m_answer = logon;
    explicit_bzero(logon.password, sizeof logon.password);
    EndDialog(dialog, IDOK);
    return;
  }
  // The order of the operands matters: a logon that does not fit is never put to the security
  // system.
  const bool passed = fits && m_system.CheckUserLogon(logon);
  if (passed) m_system.SetSessionLogon(logon);
  // The wipe waits until SetSessionLogon has had the record, and comes before the error box can
  // keep this function waiting.
  explicit_bzero(logon.password, sizeof logon.password);
  if (passed) {
    EndDialog(dialog, IDOK);
    return;
  }
  ShowErrorBox(LoadResourceText(kLogonFailed, kTextLength), dialog);
  // The first two failures go back to the password edit; the third makes m_failures 3 and ends the
  // dialog after its box has been shown.
  if (++m_failures >= kMostFailures) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  SetFocus(GetDlgItem(dialog, kPasswordEdit));
  // Selecting the whole text lets the next typing replace the refused password.
  SendDlgItemMessageA(dialog, kPasswordEdit, EM_SETSEL, 0, -1);
}

bool CheckDatabaseSystem(HWND owner, bool canAsk) {
  CDbSystem *system = NewDbSystem();
  bool passed = true;
  // A missing security database has nothing to be ready for.
  bool ready = system->IsAvailable() || !DbSystemFileExists();
  while (!ready) {
    if (!canAsk) {
      WriteToErrorLog(FormatResourceText(kCannotOpenLogged, DbSystemPath().c_str()));
      // Leaves ready false and passed true: the logon below is skipped and the start-up goes on.
      break;
    }
    const std::string caption = CompilerMessage(kMessageAlertCaption);
    // Only the answer 2 leads to another Reopen; any other ends the check with false. The loop has
    // no limit of its own.
    if (AskYesNoCancel(caption, LoadResourceText(kRetryOpen, kTextLength), nullptr, true, owner) != 2) {
      passed = false;
      break;
    }
    ready = system->Reopen();
  }
  if (ready && system->GetLogonRequired()) {
    if (canAsk) {
      CUserLogonDialog dialog(*system);
      passed = dialog.DoModal(owner) == IDOK;
    } else {
      WriteToErrorLog(LoadResourceText(kLogonNotAskedLogged, kTextLength));
    }
  }
  system->Release();
  return passed;
}

bool AnswerEngineLogonRequest(EngineLogon &request) {
  CWnd *control = GetFocusedFormControl();
  HWND owner = control ? control->GetSafeHwnd() : GetFrameWindow();
  CDbSystem *system = NewDbSystem();
  bool accepted = false;
  {
    // The inner block ends the dialog, and with it the kept password, before the system it refers
    // to is released. The request is written only after OK, so a cancelled one comes back
    // unchanged.
    CUserLogonDialog dialog(*system, true);
    accepted = dialog.DoModal(owner) == IDOK;
    if (accepted) {
      const DbSystemUser &answer = dialog.Answer();
      ToEngineText(request.user, answer.user);
      ToEngineText(request.group, answer.group);
      ToEngineText(request.password, answer.password);
    }
  }
  system->Release();
  return accepted;
}

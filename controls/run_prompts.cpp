// The more prompt, the new-property dialog and the two choices.
#include "controls/run_prompts.h"

#include "foundation/error_presenter.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/startup_switches.h"
#include "foundation/window_error_presenter.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/break_check.h"

namespace {

// Runs small modal dialogs and turns the user's answers into results for the caller: whether long
// output goes on, a name with its value, one of two choices, or an entry picked from a list. The
// dialogs prepare their state in OnInitDialog and settle the answer in OnOK, while their controls
// still exist. RunMorePrompt and ChooseBinaryType wrap a whole dialog run and translate its
// outcome.
constexpr UINT kIdBothNeeded = 34220;
constexpr int kPropertyTextLength = 1024;
constexpr UINT kIdFirstBinaryKind = 32218;
constexpr UINT kIdSecondBinaryKind = 32219;

// Text beyond 1024 characters is cut off.
std::string PropertyItemText(HWND dialog, int id) {
  char text[kPropertyTextLength + 1] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

}  // namespace

void RunMorePrompt() {
  // A modal run without a display would wait for nobody, or end every long
  // listing after one screen with its Cancel answer: the output goes on. A
  // server agent never shows a dialog.
  if (IsServerAgent() || IsNonInteractiveMode() || !dynamic_cast<WindowErrorPresenter *>(&ErrorPresenter())) return;
  CMoreDialog dialog;
  const INT_PTR answer = dialog.DoModal();
  // Output continues only after a confirmed OK; any other result of DoModal leads to the interrupt
  // below.
  if (answer == IDOK && !dialog.Stopped()) return;
  HandleUserInterrupt(0);
}

BOOL CMoreDialog::OnInitDialog() {
  // Starts as stopped, so that closing the dialog by any way other than OnOK counts as a stop.
  m_stop = true;
  return CSavePositionDialog::OnInitDialog();
}

void CMoreDialog::OnOK() {
  // Cleared before the base class closes the dialog.
  m_stop = false;
  CSavePositionDialog::OnOK();
}

CNewPropertyDialog::CNewPropertyDialog(CWnd *inspector, std::string &name, std::string &value)
    : CSavePositionDialog(kTemplate, nullptr, inspector), m_name(name), m_value(value) {}

BOOL CNewPropertyDialog::OnInitDialog() {
  CSavePositionDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kNameEdit, m_name.c_str());
  ::SetDlgItemTextA(m_hWnd, kValueEdit, m_value.c_str());
  // TRUE leaves it to the dialog manager to set the initial focus.
  return TRUE;
}

void CNewPropertyDialog::OnOK() {
  std::string name = PropertyItemText(m_hWnd, kNameEdit);
  std::string value = PropertyItemText(m_hWnd, kValueEdit);
  if (name.empty() || value.empty()) {
    ShowErrorBox(LoadResString(kIdBothNeeded), m_hWnd);
    ::SetFocus(::GetDlgItem(m_hWnd, kNameEdit));
    // Returning without EndDialog keeps the dialog open, with both texts as typed.
    return;
  }
  // Assigned only once both texts are present, so a cancelled or rejected entry changes neither
  // member.
  m_name = std::move(name);
  m_value = std::move(value);
  EndDialog(IDOK);
}

BOOL CBinaryTypeDialog::OnInitDialog() {
  CSavePositionDialog::OnInitDialog();
  ::CheckRadioButton(m_hWnd, kFirstChoice, kSecondChoice, kFirstChoice);
  return TRUE;
}

// Ends with the id of the checked button as the dialog result, which ChooseBinaryType maps to 1 or
// 2. IDOK here means that neither was checked and maps to 0, as Cancel does.
void CBinaryTypeDialog::OnOK() {
  if (::IsDlgButtonChecked(m_hWnd, kFirstChoice) == BST_CHECKED)
    EndDialog(kFirstChoice);
  else if (::IsDlgButtonChecked(m_hWnd, kSecondChoice) == BST_CHECKED)
    EndDialog(kSecondChoice);
  else
    EndDialog(IDOK);
}

BOOL CBinaryTypeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int item = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // The status prompt follows the focus: gaining it shows the description of that choice, losing
  // it clears the text.
  if ((item == kFirstChoice || item == kSecondChoice) && (code == BN_SETFOCUS || code == BN_KILLFOCUS)) {
    const std::string text =
        code == BN_SETFOCUS ? LoadResString(item == kFirstChoice ? kIdFirstBinaryKind : kIdSecondBinaryKind) : "";
    RuntimeHost().SetStatusPromptText(text, false);
    return TRUE;
  }
  return CSavePositionDialog::OnCommand(wParam, lParam);
}

int ChooseBinaryType(CWnd *parent) {
  // Remembered before the dialog takes the focus; the window may be destroyed while the dialog
  // runs, hence the IsWindow test before the focus goes back.
  HWND focused = ::GetFocus();
  CBinaryTypeDialog dialog(parent);
  const INT_PTR answer = dialog.DoModal();
  if (focused && ::IsWindow(focused)) ::SetFocus(focused);
  return answer == CBinaryTypeDialog::kFirstChoice ? 1 : answer == CBinaryTypeDialog::kSecondChoice ? 2 : 0;
}

BOOL CAppendToAlias::OnInitDialog() {
  CSavePositionDialog::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, kList);
  for (const AliasChoice &entry : m_entries) {
    const LRESULT item = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
    // The id is attached at the index the list box reports, as a sorting list may place the name
    // elsewhere than at the end. A negative result means the name was not added.
    if (item >= 0) ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), entry.id);
  }
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  return TRUE;
}

void CAppendToAlias::OnOK() {
  HWND list = ::GetDlgItem(m_hWnd, kList);
  const LRESULT item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
  // Nothing is selected, as in an empty list: the dialog stays open and m_chosen keeps its value.
  if (item < 0) return;
  // Reads back the id stored with the entry, so the choice does not depend on its position in the
  // list.
  m_chosen = static_cast<int32_t>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0));
  EndDialog(IDOK);
}

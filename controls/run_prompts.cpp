// The more prompt and the new-property dialog.
#include "controls/run_prompts.h"

#include "foundation/error_presenter.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "foundation/window_error_presenter.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/break_check.h"

namespace {

constexpr UINT kIdBothNeeded = 34220;
constexpr int kPropertyTextLength = 1024;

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
  if (answer == IDOK && !dialog.Stopped()) return;
  HandleUserInterrupt(0);
}

BOOL CMoreDialog::OnInitDialog() {
  m_stop = true;
  return CSavePositionDialog::OnInitDialog();
}

void CMoreDialog::OnOK() {
  m_stop = false;
  CSavePositionDialog::OnOK();
}

CNewPropertyDialog::CNewPropertyDialog(CWnd *inspector, std::string &name, std::string &value)
    : CSavePositionDialog(kTemplate, nullptr, inspector), m_name(name), m_value(value) {}

BOOL CNewPropertyDialog::OnInitDialog() {
  CSavePositionDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kNameEdit, m_name.c_str());
  ::SetDlgItemTextA(m_hWnd, kValueEdit, m_value.c_str());
  return TRUE;
}

void CNewPropertyDialog::OnOK() {
  std::string name = PropertyItemText(m_hWnd, kNameEdit);
  std::string value = PropertyItemText(m_hWnd, kValueEdit);
  if (name.empty() || value.empty()) {
    ShowErrorBox(LoadResString(kIdBothNeeded), m_hWnd);
    ::SetFocus(::GetDlgItem(m_hWnd, kNameEdit));
    return;
  }
  m_name = std::move(name);
  m_value = std::move(value);
  EndDialog(IDOK);
}

// The choice dialog through which the user answers the engine's input
// requests, and the answer it writes back into the engine's record.
#include "controls/engine_prompt.h"

#include <algorithm>
#include <cstring>

#include "controls/dialog_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr UINT kKeepPrompt = 32159;
constexpr UINT kOtherCaption = 32160;
constexpr int kEnginePromptTextLength = 255;

// Templates 1033, 1034 and 1035 hold two, three and four radio buttons.
int TemplateFor(int16_t choices) { return choices == 2 ? 1033 : choices == 3 ? 1034 : 1035; }

// Kinds 2, 3 and 4 have captions of their own.
UINT CaptionFor(uint32_t kind) { return kind >= 2 && kind <= 4 ? kOtherCaption + kind - 1 : kOtherCaption; }

// A text of the record, which fills its field without a NUL when it is
// that long, in the program's character set.
template <size_t N>
std::string ProgramText(const char (&field)[N]) {
  char text[N + 1] = {};
  std::memcpy(text, field, strnlen(field, N));
  LocaleAnsiToNative(text);
  return text;
}

void ShowStatusPrompt(const std::string &text) { RuntimeHost().SetStatusPromptText(text, true); }

}  // namespace

CMerlaError::CMerlaError(const EngineInputRequest &request)
    : m_question(ProgramText(request.message)),
      m_caption(LoadResourceText(CaptionFor(request.kind), kEnginePromptTextLength)),
      m_template(TemplateFor(request.choices)) {
  const int count = std::clamp<int>(request.choices, 0, kMostChoices);
  for (int i = 0; i < count; ++i)
    m_choices.push_back({ProgramText(request.choice[i].keyword), ProgramText(request.choice[i].help)});
}

INT_PTR CMerlaError::DoModal(HWND owner) { return RunDialogWithObject(this, m_template, owner, &DialogProc); }

INT_PTR CALLBACK CMerlaError::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto *self = DialogObjectOf<CMerlaError>(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    self->OnInitDialog(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == kKeepBox && code == BN_SETFOCUS) {
    ShowStatusPrompt(LoadResourceText(kKeepPrompt, kEnginePromptTextLength));
    return TRUE;
  }
  if (code != BN_CLICKED) return FALSE;
  if (id >= kFirstChoice && id < kFirstChoice + static_cast<int>(self->m_choices.size())) {
    self->ShowHelp(static_cast<size_t>(id - kFirstChoice));
    return TRUE;
  }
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

void CMerlaError::ShowHelp(size_t choice) const { ShowStatusPrompt(m_choices[choice].help); }

void CMerlaError::OnInitDialog(HWND dialog) {
  for (int i = 0; i < kMostChoices; ++i) {
    HWND button = GetDlgItem(dialog, kFirstChoice + i);
    if (!button) continue;
    // A template holds more buttons than a request of one choice offers:
    // a button without a choice could answer with a choice the engine never
    // made.
    if (i < static_cast<int>(m_choices.size()))
      SetWindowTextA(button, m_choices[static_cast<size_t>(i)].keyword.c_str());
    else
      ShowWindow(button, SW_HIDE);
  }
  if (!m_choices.empty()) {
    ShowHelp(0);
    CheckRadioButton(dialog, kFirstChoice, kFirstChoice + kMostChoices - 1, kFirstChoice);
  }
  std::string question = m_question;
  if (question.empty() || question.back() != '.') question += '.';
  SetDlgItemTextA(dialog, kQuestion, question.c_str());
  SetWindowTextA(dialog, m_caption.c_str());
  CenterWindowOnFrame(dialog);
}

void CMerlaError::OnOK(HWND dialog) {
  for (size_t i = 0; i < m_choices.size(); ++i)
    if (IsDlgButtonChecked(dialog, kFirstChoice + static_cast<int>(i)) == BST_CHECKED)
      m_chosen = static_cast<int16_t>(i + 1);
  m_keep = IsDlgButtonChecked(dialog, kKeepBox) == BST_CHECKED ? 1 : 0;
  ShowStatusPrompt("");
  EndDialog(dialog, IDOK);
}

bool AnswerEngineInputRequest(EngineInputRequest &request) {
  CMerlaError dialog(request);
  dialog.DoModal(GetFrameWindow());
  ShowStatusPrompt("");
  request.chosen = dialog.Chosen();
  request.remember = dialog.Keep();
  return dialog.Chosen() > 0;
}

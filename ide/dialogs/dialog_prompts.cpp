// The security dialogs' status-bar prompts, through the run time's host,
// and their error boxes.
#include "ide/dialogs/dialog_prompts.h"

#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"

namespace {
constexpr int kTextLength = 255;
}  // namespace

void ShowPromptText(UINT prompt) { RuntimeHost().SetStatusPromptText(LoadResourceText(prompt, kTextLength), true); }

void ClearPromptText() { RuntimeHost().SetStatusPromptText("", true); }

void ShowTextBox(UINT text, HWND owner) { ShowErrorBox(LoadResourceText(text, kTextLength), owner); }

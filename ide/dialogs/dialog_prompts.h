// The texts of the security dialogs: each field has a resource text that
// the main window's status bar shows while it has the focus (the bar goes
// back to its idle text when the dialog ends), and their refusals are
// resource texts in the program's error box.
#pragma once

#include "platform/win32/user/user_types.h"

struct FieldPrompt {
  int id;
  UINT prompt;
};

// At EN_SETFOCUS (or BN_SETFOCUS) of `id`: the field's prompt, when it has one.
template <size_t N>
void ShowFieldPrompt(const FieldPrompt (&prompts)[N], int id);
void ShowPromptText(UINT prompt);
void ClearPromptText();
// The resource text in the program's error box over `owner`.
void ShowTextBox(UINT text, HWND owner);

template <size_t N>
void ShowFieldPrompt(const FieldPrompt (&prompts)[N], int id) {
  for (const FieldPrompt &field : prompts)
    if (field.id == id) ShowPromptText(field.prompt);
}

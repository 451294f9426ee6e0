// What a dialog keeps beside its window slots, shared by the creator, the
// dialog procedure, the dialog manager and the modal run.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/dialog_template.h"

struct DialogState {
  HFONT font = nullptr;  // made from the template, deleted with the dialog
  int baseX = 0, baseY = 0;
  WORD defId = 1;  // IDOK until DM_SETDEFID
  bool ended = false;
  bool activeWhenEnded = false;  // the owner takes the activation back
  INT_PTR result = 0;
  HWND savedFocus = nullptr;
};

// The slot after the program's own (DWLP_USER) holds the state.
constexpr int kDialogStateSlot = DWLP_USER + 8;

DialogState *DialogStateOf(HWND dialog);

// Makes a dialog from a parsed template (the creator behind every path).
HWND CreateDialogFromTemplate(const DialogTemplate &tmpl, HINSTANCE instance, HWND parent, DLGPROC procedure,
                              LPARAM initParam);
// The template's bytes of a module's RT_DIALOG resource, parsed; nullopt
// (with ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_INVALID_PARAMETER) otherwise.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCSTR name);
// Gives a control the focus as the keyboard does: an edit that answers
// DLGC_HASSETSEL has all its text selected.
void SetDialogFocus(HWND dialog, HWND control);
// The base units a font gives dialogs: the average width of the 52 letters
// (rounded half up) and the font height; the system font for NULL.
SIZE DialogBaseUnitsOf(HFONT font);
// The text of a template string in the program's single-byte code page.
std::string TemplateText(const std::u16string &text);

// The small dialogs of this floor keep their object in the dialog window:
// the modal run hands it over as the init parameter, and the dialog
// procedure (a static member) finds it again in the window's user value.
#pragma once

#include "foundation/resource_library.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_long.h"

template <class Dialog>
INT_PTR RunDialogWithObject(Dialog *self, UINT templateId, HWND owner, DLGPROC procedure) {
  return DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(templateId), owner, procedure,
                         reinterpret_cast<LPARAM>(self));
}

// The dialog's object; at WM_INITDIALOG it is taken from lParam and kept.
template <class Dialog>
Dialog *DialogObjectOf(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return reinterpret_cast<Dialog *>(lParam);
  }
  return reinterpret_cast<Dialog *>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The modal run shared by dialogs and message boxes.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

// Shows the dialog, disables its owner's top-level window, and dispatches
// through the dialog manager until EndDialog; the owner is enabled again and
// the dialog destroyed however the run ends. Answers EndDialog's result.
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// The top-level window a modal run disables: the owner's root, if any.
HWND ModalOwner(HWND owner);

// What the combo box asks of the list box it drops.
#pragma once

#include "platform/win32/user/user_types.h"

// The list's owner-draw questions and notices go in the combo box's name.
void AttachListToCombo(HWND list, HWND combo);
// A dropped list closes: `chosen` when an item was picked, else cancelled.
void CloseComboList(HWND combo, bool chosen);

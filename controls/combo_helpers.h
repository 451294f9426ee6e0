// What many dialogs' combo boxes share: the list of table drivers, the
// height of the drop-down, and the horizontal extent of the widest item.
#pragma once

#include "platform/win32/user/user_types.h"

// Fills the combo with the engine's table drivers ("KORAL" and "PARADOX"
// always, the others only when the session has database aliases), selects
// `selectedName` and sizes the drop-down; false when the combo refused an
// item.
bool FillDriverCombo(HWND combo, const char *selectedName, HWND parent);
// The drop-down shows up to 13 items.
void SizeComboDropDown(HWND combo, HWND parent);
// The widest item in the standard dialog font plus `margin` pixels.
void FitComboHorizontalExtent(HWND combo, int margin = 5);

// The access-level edits of the security dialogs (a user's level, a table's
// four levels): a number from 1 (most rights) to 8. Leaving one with a
// number outside that range is refused the way every validating field of
// the dialogs is: the dialog is told with its private message 2025 and the
// control's id, reports the range and gives the focus back.
#pragma once

#include "platform/win32/user/user_types.h"

constexpr UINT kRefocusMessage = 2025;
constexpr int kLowestLevel = 1;
constexpr int kHighestLevel = 8;

void SetLevelText(HWND dialog, int id, int level);
// The edit's level; false (with the range reported when asked) when it
// holds none from 1 to 8.
bool ReadLevel(HWND dialog, int id, int &level, bool report);
// At EN_KILLFOCUS: unless the focus went to Cancel, a level out of range
// posts the refocus message.
void CheckLevelOnLeave(HWND dialog, int id);
// The refocus message's answer: the range reported, the focus and a
// selection back in the edit.
void RefocusLevel(HWND dialog, int id);

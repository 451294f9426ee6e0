// The level edits' reading, their leave check and the answer to it.
#include "ide/dialogs/level_edit.h"

#include <cstdlib>
#include <string>

#include "foundation/window_helpers.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_family.h"

void SetLevelText(HWND dialog, int id, int level) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 1, 0);
  SetDlgItemTextA(dialog, id, std::to_string(level).c_str());
}

bool ReadLevel(HWND dialog, int id, int &level, bool report) {
  char text[16] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  const bool number = end != text && *end == '\0';
  if (number && value >= kLowestLevel && value <= kHighestLevel) {
    level = static_cast<int>(value);
    return true;
  }
  // An empty or unreadable text reports the range as a number below it does.
  CheckIntegerRange(kLowestLevel, kHighestLevel, number ? static_cast<int32_t>(value) : 0, report, dialog);
  return false;
}

void CheckLevelOnLeave(HWND dialog, int id) {
  if (GetFocus() == GetDlgItem(dialog, IDCANCEL)) return;
  int level = 0;
  if (!ReadLevel(dialog, id, level, false)) PostMessageA(dialog, kRefocusMessage, static_cast<WPARAM>(id), 0);
}

void RefocusLevel(HWND dialog, int id) {
  // The focus may have reached Cancel after the edit's own notice.
  if (GetFocus() == GetDlgItem(dialog, IDCANCEL)) return;
  int level = 0;
  if (ReadLevel(dialog, id, level, true)) return;
  SetFocus(GetDlgItem(dialog, id));
  SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
}

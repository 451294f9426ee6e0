// The main frame window's handle, its client window and its private
// messages.
#include "shell/frame_window.h"

#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/command_strings.h"
#include "script/vm/schedule_koral.h"
#include "shell/message_que.h"
#include "shell/open_file.h"

namespace {
int runFailures = 0;

// 4028: the four bytes packed when a queued keystroke was posted go back
// into the key state: Shift, Ctrl, Alt, Caps Lock.
void RestoreKeyState(LPARAM packed) {
  BYTE state[256];
  GetKeyboardState(state);
  const int keys[4] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL};
  for (int i = 0; i < 4; ++i) state[keys[i]] = static_cast<BYTE>(static_cast<uint32_t>(packed) >> (8 * i));
  SetKeyboardState(state);
}

void CountOutcome(bool completed) {
  if (!completed) ++runFailures;
}
}  // namespace

int FrameRunFailures() { return runFailures; }

void ResetFrameRunFailures() { runFailures = 0; }

LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunNextTaskMessage: {
      IKoralSchedule *queue = GetTaskQueue();
      const bool runs = queue->IsRunning() && !queue->IsEmpty();
      const TaskResult result = RunNextTask();
      if (runs) CountOutcome(result != nullptr);
      return 0;
    }
    case kClearTypeAheadHoldMessage:
      if (CMessageQue *queue = GetMessageQue()) queue->ClearHold();
      return 0;
    case kRestoreKeyStateMessage:
      RestoreKeyState(lParam);
      return 0;
    case kRunCommandMessage:
      CountOutcome(RunCommandString(reinterpret_cast<const char *>(lParam)));
      return 0;
    case kOpenFileMessage:
      CountOutcome(OpenStartupFile(reinterpret_cast<const char *>(lParam)));
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

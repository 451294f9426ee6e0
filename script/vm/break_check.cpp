// The break check's rate limit on the process clock and its poll of the
// window-manager queue, and the interrupt reaction.
#include "script/vm/break_check.h"

#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_thread.h"
#include "script/compiler/error_dialog.h"
#include "script/vm/call_frames.h"
#include "script/vm/interpreter_exceptions.h"
#include "script/vm/registers.h"

namespace {

constexpr ULONGLONG kBreakInterval = 300;
// Statement ends between two readings of the clock: the check must cost
// next to nothing at every statement.
constexpr int kCallsPerClockReading = 256;
constexpr WPARAM kEscapeKey = 0x1B;
// Resource texts: the prompt at the command level, the interrupt dialog's
// message from the break check and from elsewhere.
constexpr UINT kIdInterruptedAtPrompt = 20549;
constexpr UINT kIdInterruptedByCheck = 20550;
constexpr UINT kIdInterrupted = 20551;

struct BreakCheck {
  bool checked = false;
  ULONGLONG last = 0;
};
BreakCheck state;

// Whether an Esc key-down waits in this thread's queue; it is taken.
bool TakeEscape() {
  if (WindowThreadId() != GetCurrentThreadId()) return false;  // the thread has no queue
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) || msg.wParam != kEscapeKey) return false;
  PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
  return true;
}

void Poll() {
  state.checked = true;
  state.last = CurrentClock().Milliseconds();
  if (TakeEscape()) HandleUserInterrupt(1);  // 1: called by the break check
}

}  // namespace

void CheckForBreakByClock(int) {
  // Statement boundaries and loop tests check alike until the shell's queue
  // tells keys at a statement boundary from the others.
  breakCheckCountdown = kCallsPerClockReading;
  if (state.checked && CurrentClock().Milliseconds() - state.last < kBreakInterval) return;
  Poll();
}

void HandleUserInterrupt(int origin) {
  if (CurrentRuntimeMode().flags[0] & kModeCompiling) return;  // the compile goes on
  if (IsAtCommandLevel()) {
    RuntimeHost().SetStatusPromptText(LoadResourceText(kIdInterruptedAtPrompt, 255), false);
    throw CEndPromptException(0);
  }
  ShowErrorDialog(kErrorDialogInterrupt, LoadResourceText(origin ? kIdInterruptedByCheck : kIdInterrupted, 255),
                  false, "", 0);
}

bool IsAtCommandLevel() {
  if (CurrentRuntimeMode().flags[0] & kModeCommandLevel) return true;
  for (const CallFrame *frame = Registers().fp; frame; frame = frame->previous)
    if (frame->procName >= 0) return false;
  return true;
}

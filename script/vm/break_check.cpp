// The break check's rate limit on the process clock and its look into the
// program's message queue, and the interrupt reaction.
#include "script/vm/break_check.h"

#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/clock.h"
#include "foundation/error_dialog.h"
#include "script/vm/application_queue.h"
#include "script/vm/call_frames.h"
#include "script/vm/output_devices.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/registers.h"

namespace {

constexpr ULONGLONG kBreakInterval = 300;
// Statement ends between two readings of the clock: the check must cost
// next to nothing at every statement.
constexpr int kCallsPerClockReading = 256;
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

bool EscapeOn() { return GetRuntimeSettings().escape; }

// With SET ESCAPE off the keys stay where they are unless `pullAlways`, and
// nothing interrupts.
void Poll(bool pullAlways) {
  state.checked = true;
  state.last = CurrentClock().Milliseconds();
  IApplicationQueue *queue = ApplicationQueue();
  if (!queue) return;  // before start-up made the queue, no key can wait
  if (!EscapeOn() && !pullAlways) return;
  queue->PullPendingKeys();
  if (EscapeOn() && queue->KeyCount() && queue->HasUnreadEscape()) HandleUserInterrupt(1);  // 1: from the break check
}

void PollByClock(bool pullAlways) {
  // Statement boundaries and loop tests check alike.
  breakCheckCountdown = kCallsPerClockReading;
  if (state.checked && CurrentClock().Milliseconds() - state.last < kBreakInterval) return;
  Poll(pullAlways);
}

}  // namespace

void CheckForBreakByClock(int) { PollByClock(false); }

void CheckForBreakNow() { PollByClock(true); }

bool IsBreakPending() {
  IApplicationQueue *queue = ApplicationQueue();
  if (!queue || !EscapeOn()) return false;
  queue->PullPendingKeys();
  return queue->KeyCount() && queue->HasUnreadEscape();
}

void HandleUserInterrupt(int origin) {
  EndListingOutput();
  if (IApplicationQueue *queue = ApplicationQueue()) queue->ClearTypeAhead();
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

// The SUSPEND state over the host's nested message loop, with the run-time
// mode that marks it for the error reporting and the interpreter.
#include "script/compiler/suspend_execution.h"

#include "foundation/error_dialog.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/native_stack.h"
#include "script/compiler/run_hooks.h"

namespace {

// The nested loop and what it runs need at least this much native stack.
constexpr size_t kSuspendStackReserve = 3072;
constexpr UINT kIdSuspended = 20553;  // "Program suspended."
// Run-window states in which a program runs with the designer's layout for
// running (bits 0x02 and 0x08); the SUSPEND state asks for the normal
// layout, state 5.
constexpr int32_t kRunLayoutBits = 0x02 | 0x08;
constexpr int32_t kSuspendedLayout = 5;
constexpr int kSuspendedTextLength = 255;

}  // namespace

void SuspendExecution() {
  if (NativeStackRemaining() < kSuspendStackReserve) RaiseErrorText(107, "stack");
  IRuntimeHost &host = RuntimeHost();
  bool cancelled = false;
  {
    RuntimeModeScope mode;
    mode.flags()[0] |= kModeCommandLevel | kModeSuspended;
    host.EndOutputLine();
    host.OutputText(LoadResourceText(kIdSuspended, kSuspendedTextLength), kOutputEndsLine, 0);
    if (host.GetRunWindowState() & kRunLayoutBits) host.SetRunWindowState(kSuspendedLayout);
    SuspendHook(&mode);
    try {
      host.RunSuspendedLoop();
    } catch (const CEndSuspendException &e) {
      cancelled = e.m_code == kEndExecSkipStatement;
    }
  }
  if (cancelled) CancelRunningProgram();
}

// The default host: a program with no interpreter run, no compile, no windows
// and no tables yet. Its only output device is the console (standard output,
// in UTF-8); there is no status line to show a prompt on and no navigator to
// tell; and with no main frame to return to, shutting the application down
// ends the process.
#include "foundation/runtime_host.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "foundation/exception_object.h"
#include "platform/mfc/supports.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/string.h"
#include "platform/win32/kernel/ansi_text.h"
#include "foundation/var.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/missing_service.h"
#include "foundation/runtime_error.h"

// Answers the calls that reach RuntimeHost() while no other host is installed. Queries report that
// nothing is active, through false, null, zero or an empty position; IsAtCommandLevel alone says
// true. Notifications do nothing, while throwing, printing, evaluating and shutting down have real
// effects. The functions at the end choose the host through one pointer, read afresh on each call,
// so a swap takes effect with the next call.
bool DefaultRuntimeHost::IsTryActive() { return false; }

void DefaultRuntimeHost::ThrowIntoScript(CVar &exception) {
  CString message;
  // An object without this interface leaves the message empty; the throw below happens all the
  // same.
  if (auto *e = GetInterfaceAs<IOrvikException>(CVar::GetObject(exception), IID_IOrvikException))
    message = e->Message(nullptr, 0);
  // The throw never returns to the caller, so the cell is cleared here, after the message has been
  // taken from its object.
  CVar::Clear(exception);
  throw CUnCaughtException(message);
}

void DefaultRuntimeHost::DropValuesToFrame() {}
bool DefaultRuntimeHost::IsRunningInMemoryProgram() { return false; }
// The position is not written, so a caller must test the result before reading it.
bool DefaultRuntimeHost::GetRunPosition(ErrorPosition *) { return false; }
bool DefaultRuntimeHost::IsAtCommandLevel() { return true; }
bool DefaultRuntimeHost::IsCallActive() { return false; }
ISupports *DefaultRuntimeHost::CreateExceptionObject() { return nullptr; }
bool DefaultRuntimeHost::IsErrorHandlerInstalled() { return false; }
void DefaultRuntimeHost::ClearWithBlockFlag() {}
void DefaultRuntimeHost::ClearWithObject() {}
void DefaultRuntimeHost::ClearTaskQueue() {}
bool DefaultRuntimeHost::CompileStatusCollectsMessages() { return false; }
HWND DefaultRuntimeHost::CompileStatusWindow() { return nullptr; }
ErrorPosition DefaultRuntimeHost::GetCompilePosition() { return {}; }
void DefaultRuntimeHost::UnloadProgramFile(const char *) {}

void DefaultRuntimeHost::OutputText(const std::string &text, int, unsigned held) {
  // Only bit 0x1 matters here: held 0x2 still prints, 0x3 does not. An empty text gives no blank
  // line.
  if ((held & kHoldConsoleEcho) || text.empty()) return;
  // The newline is added whatever the flags say, which is why EndOutputLine has nothing left to
  // do.
  std::fputs((AnsiToUtf8(text) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void DefaultRuntimeHost::EndOutputLine() {}
void DefaultRuntimeHost::EndStatementOutputs() {}
void DefaultRuntimeHost::ShowHiddenCaret() {}
void DefaultRuntimeHost::SetStatusPromptText(const std::string &, bool) {}
void DefaultRuntimeHost::ShowProgress(const std::string &, int32_t, int32_t, bool) {}
void DefaultRuntimeHost::NotifyNavigatorOfFile(const std::string &) {}
void DefaultRuntimeHost::RefreshNavigator() {}
// std::exit runs static destructors but does not unwind the stack, so destructors of the callers'
// locals are skipped.
void DefaultRuntimeHost::ShutdownApplication() { std::exit(EXIT_FAILURE); }
int32_t DefaultRuntimeHost::GetRunWindowState() { return 0; }
void DefaultRuntimeHost::SetRunWindowState(int32_t) {}
void DefaultRuntimeHost::CloseFormOfThis() {}
void DefaultRuntimeHost::RunSuspendedLoop() {}
void DefaultRuntimeHost::CollapseCommandWindowForRun(const std::string &) {}
// Neither result nor namesField is written; the caller learns of the failure from false and the
// pending error.
bool DefaultRuntimeHost::EvaluateExpression(const char *, CVar &, bool &) {
  SetErrorWord(kErrorServiceMissing);
  SetErrorText(nullptr);
  return false;
}

void DefaultRuntimeHost::ShowHelp(UINT, ULONG_PTR) {}

bool DefaultRuntimeHost::RetryAreaLock(uint16_t) { return false; }

namespace {

DefaultRuntimeHost defaultHost;
IRuntimeHost *runtimeHostInstalled = nullptr;

}  // namespace

IRuntimeHost &RuntimeHost() { return runtimeHostInstalled ? *runtimeHostInstalled : defaultHost; }

// Passing the returned pointer back later restores the earlier host, and a returned null restores
// the default.
IRuntimeHost *SetRuntimeHost(IRuntimeHost *host) { return std::exchange(runtimeHostInstalled, host); }

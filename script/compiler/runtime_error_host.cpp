// The default host of the error reporting: a program with no interpreter run,
// no compile, no windows and no tables yet. Its only output device is the
// console (standard output, in UTF-8), and with no main frame to return to,
// shutting the application down ends the process.
#include "script/compiler/runtime_error_host.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "objects/interface_ids.h"
#include "platform/mfc/string.h"
#include "platform/win32/kernel/ansi_text.h"
#include "script/compiler/var.h"
#include "script/vm/interpreter_exceptions.h"
#include "script/vm/orvik_exception.h"

bool DefaultRuntimeErrorHost::IsTryActive() { return false; }

void DefaultRuntimeErrorHost::ThrowIntoScript(CVar &exception) {
  CString message;
  if (auto *e = GetInterfaceAs<IOrvikException>(CVar::GetObject(exception), IID_IOrvikException))
    message = e->Message(nullptr, 0);
  CVar::Clear(exception);
  throw CUnCaughtException(message);
}

void DefaultRuntimeErrorHost::DropValuesToFrame() {}
bool DefaultRuntimeErrorHost::IsRunningInMemoryProgram() { return false; }
bool DefaultRuntimeErrorHost::GetRunPosition(ErrorPosition *) { return false; }
bool DefaultRuntimeErrorHost::IsAtCommandLevel() { return true; }
bool DefaultRuntimeErrorHost::IsErrorHandlerInstalled() { return false; }
void DefaultRuntimeErrorHost::ClearWithBlockFlag() {}
void DefaultRuntimeErrorHost::ClearWithObject() {}
void DefaultRuntimeErrorHost::ClearTaskQueue() {}
bool DefaultRuntimeErrorHost::CompileStatusCollectsMessages() { return false; }
ErrorPosition DefaultRuntimeErrorHost::GetCompilePosition() { return {}; }

void DefaultRuntimeErrorHost::OutputText(const std::string &text, int, unsigned held) {
  if ((held & kHoldConsoleEcho) || text.empty()) return;
  std::fputs((AnsiToUtf8(text) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void DefaultRuntimeErrorHost::EndOutputLine() {}
void DefaultRuntimeErrorHost::EndStatementOutputs() {}
void DefaultRuntimeErrorHost::ShowHiddenCaret() {}
void DefaultRuntimeErrorHost::ShutdownApplication() { std::exit(EXIT_FAILURE); }
int32_t DefaultRuntimeErrorHost::GetRunWindowState() { return 0; }
void DefaultRuntimeErrorHost::SetRunWindowState(int32_t) {}
void DefaultRuntimeErrorHost::CloseFormOfThis() {}
bool DefaultRuntimeErrorHost::RetryAreaLock(uint16_t) { return false; }

namespace {

DefaultRuntimeErrorHost defaultHost;
IRuntimeErrorHost *installed = nullptr;

}  // namespace

IRuntimeErrorHost &RuntimeErrorHost() { return installed ? *installed : defaultHost; }

IRuntimeErrorHost *SetRuntimeErrorHost(IRuntimeErrorHost *host) { return std::exchange(installed, host); }

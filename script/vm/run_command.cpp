// Starting, and waiting for, an external program.
#include "script/vm/run_command.h"

#include <string>
#include <vector>

#include "foundation/runtime_host.h"
#include "platform/win32/kernel/command_line.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "foundation/runtime_error.h"
#include "script/vm/application_queue.h"
#include "script/vm/program_files.h"

namespace {

constexpr int kProgramCannotBeRun = 160;
constexpr int kProgramCannotBeStarted = 112;
// The wait for the program's end between two looks at the message queue.
constexpr DWORD kWaitSlice = 50;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const char *text) {
  std::string_view view(text ? text : "");
  while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
  while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
  return std::string(view);
}

bool IsUserInput(const MSG &msg) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_CHAR ||
      msg.message == WM_SYSCHAR)
    return true;
  return msg.message > WM_MOUSEMOVE && msg.message <= WM_MOUSELAST;
}

// A key other than a release, or a mouse button, waits to be handled.
bool UserInputPending() {
  MSG msg;
  if (::PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_SYSCHAR, PM_NOREMOVE) && IsUserInput(msg)) return true;
  if (::PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_MOUSELAST, PM_NOREMOVE)) return true;
  return false;
}

// Serves the program's messages one at a time while the started program
// runs, until it ends or the user asks for attention.
void WaitWhileRunning(HANDLE process) {
  for (;;) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
    if (UserInputPending()) return;
    MSG msg;
    IApplicationQueue *queue = ApplicationQueue();
    const BOOL taken = queue ? queue->PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)
                             : ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    if (taken) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // left for the main loop
        return;
      }
      if (queue)
        queue->DispatchMessage(&msg);
      else
        ::DispatchMessageA(&msg);
      continue;
    }
    if (WaitForSingleObject(process, kWaitSlice) == WAIT_OBJECT_0) return;
  }
}

}  // namespace

bool IsShellCommandLine(std::string_view text) {
  return text.find_first_of("|&;<>()$`*?[]{}~'#\n\r") != std::string_view::npos;
}

DWORD RunCommand(const char *command, int mode) {
  const std::string text = Trimmed(command);
  FreeUnusedPrograms();
  const bool shell = (mode & (kRunWait | kRunConsidersShell)) && (mode & kRunThroughShell) && IsShellCommandLine(text);
  PROCESS_INFORMATION process{};
  BOOL started;
  if (shell) {
    started = StartProcess({"/bin/sh", "-c", text}, nullptr, &process);
  } else {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                             &startup, &process);
  }
  if (!started) {
    const DWORD error = GetLastError();
    if (!(mode & kRunQuiet)) RaiseErrorText(error ? kProgramCannotBeRun : kProgramCannotBeStarted, text.c_str());
    return error;
  }
  // Closed also when a message handled while waiting ends the run.
  struct Handles {
    PROCESS_INFORMATION &process;
    ~Handles() {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  } handles{process};
  if (mode & kRunWait) {
    WaitWhileRunning(process.hProcess);
    // What the program did to the files shows in the navigator.
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) RuntimeHost().RefreshNavigator();
  }
  return 0;
}

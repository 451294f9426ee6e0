// The main frame window's handle and its run-next-task message.
#include "shell/frame_window.h"

#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"

namespace {
HWND frameWindow = nullptr;
HWND clientWindow = nullptr;
}  // namespace

HWND GetFrameWindow() { return frameWindow; }

void SetFrameWindow(HWND frame) { frameWindow = frame; }

HWND GetFrameClientWindow() { return clientWindow; }

void SetFrameClientWindow(HWND client) { clientWindow = client; }

LRESULT CALLBACK FrameWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunNextTaskMessage) {
    RunNextTask();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

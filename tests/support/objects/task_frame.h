// The part of the main frame window that tests of posted script tasks need:
// the message that runs the next queued task. Everything else goes to the
// default procedure.
#pragma once

#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"

inline LRESULT CALLBACK TaskFrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunNextTaskMessage) {
    RunNextTask();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The procedure-call path: a stack of the calls in progress (for the depth
// guard's report) and the shared reference that keeps each called window's
// record allocated while its procedure runs.
#include "platform/win32/user/window_procedure.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

struct CallFrame {
  HWND hwnd;
  UINT message;
};

// The calls into procedures now on the window thread's stack, outermost first.
std::vector<CallFrame> &CallStack() {
  static std::vector<CallFrame> stack;
  return stack;
}

class CallFrameScope {
 public:
  CallFrameScope(HWND hwnd, UINT message) { CallStack().push_back({hwnd, message}); }
  ~CallFrameScope() { CallStack().pop_back(); }
  CallFrameScope(const CallFrameScope &) = delete;
  CallFrameScope &operator=(const CallFrameScope &) = delete;
};

std::string DescribeCallChain() {
  const std::vector<CallFrame> &stack = CallStack();
  std::string text;
  constexpr size_t kShown = 12;
  for (size_t i = stack.size(); i-- > 0;) {
    if (stack.size() - i > kShown) {
      text += "\n  ... " + std::to_string(i + 1) + " outer calls";
      break;
    }
    char line[80];
    std::snprintf(line, sizeof line, "\n  window %#zx message %#x", reinterpret_cast<size_t>(stack[i].hwnd),
                  stack[i].message);
    text += line;
  }
  return text;
}

}  // namespace

LRESULT CallProcedure(WNDPROC procedure, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!procedure) return 0;
  if (CallStack().size() >= static_cast<size_t>(kMaxSendDepth))
    AbortWindowManager("window procedures nested more than " + std::to_string(kMaxSendDepth) +
                       " deep, innermost first:" + DescribeCallChain());
  std::shared_ptr<Window> keepAlive = FindWindowRecord(hWnd);
  CallFrameScope frame(hWnd, Msg);
  return procedure(hWnd, Msg, wParam, lParam);
}

// ---- SendMessageA ----
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("SendMessageA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window) return 0;
  return CallProcedure(window->procedure, hWnd, Msg, wParam, lParam);
}

// ---- CallWindowProcA ----
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("CallWindowProcA");
  return CallProcedure(lpPrevWndFunc, hWnd, Msg, wParam, lParam);
}

// ---- DefWindowProcA ----
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM) {
  RequireWindowThread("DefWindowProcA");
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
  }
  return 0;
}

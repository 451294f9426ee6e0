// The hook chain: installed hooks, newest first, and the position of the hook
// now running so that CallNextHookEx knows which comes next.
#include "platform/win32/user/mouse_hook.h"

#include <algorithm>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/window_thread.h"

namespace {

struct Hook {
  uintptr_t id;
  HOOKPROC procedure;
};

std::vector<Hook> &Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}

// The hooks being called, innermost last: the handle of each.
std::vector<uintptr_t> &Running() {
  static std::vector<uintptr_t> running;
  return running;
}

// Calls the first hook after position `from` (newest first).
LRESULT CallFrom(size_t from, int code, WPARAM wParam, LPARAM lParam) {
  std::vector<Hook> &hooks = Hooks();
  if (from >= hooks.size()) return 0;
  Hook hook = hooks[from];
  Running().push_back(hook.id);
  LRESULT answer = hook.procedure(code, wParam, lParam);
  Running().pop_back();
  return answer;
}

}  // namespace

// ---- SetWindowsHookExA ----
HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId) {
  RequireWindowThread("SetWindowsHookExA");
  if (idHook != WH_MOUSE) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!lpfn) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  if (dwThreadId != 0 && dwThreadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static uintptr_t next = 0;
  next += 8;
  Hooks().insert(Hooks().begin(), Hook{next, lpfn});
  return reinterpret_cast<HHOOK>(next);
}

// ---- UnhookWindowsHookEx ----
BOOL UnhookWindowsHookEx(HHOOK hhk) {
  RequireWindowThread("UnhookWindowsHookEx");
  auto id = reinterpret_cast<uintptr_t>(hhk);
  if (!std::erase_if(Hooks(), [&](const Hook &hook) { return hook.id == id; })) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- CallNextHookEx ----
LRESULT CallNextHookEx(HHOOK, int nCode, WPARAM wParam, LPARAM lParam) {
  RequireWindowThread("CallNextHookEx");
  if (Running().empty()) return 0;
  // The next hook after the one running, found by handle: the running hook
  // may have been removed meanwhile, or hooks added before it.
  const std::vector<Hook> &hooks = Hooks();
  uintptr_t current = Running().back();
  auto at = std::find_if(hooks.begin(), hooks.end(), [&](const Hook &hook) { return hook.id <= current; });
  if (at != hooks.end() && at->id == current) ++at;
  return CallFrom(static_cast<size_t>(at - hooks.begin()), nCode, wParam, lParam);
}

bool MouseHookDiscards(UINT message, const MOUSEHOOKSTRUCT &info) {
  MOUSEHOOKSTRUCT copy = info;
  return CallFrom(0, HC_ACTION, message, reinterpret_cast<LPARAM>(&copy)) != 0;
}

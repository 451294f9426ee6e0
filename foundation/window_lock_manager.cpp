// The dispatching-window stack: a vector with one null entry at the bottom,
// entries nulled when their window is destroyed, locks taken through the
// window's interface 7 when it answers it, else through references on the
// window and its bag.
#include "foundation/window_lock_manager.h"

#include <vector>

#include "foundation/interface_ids.h"
#include "platform/mfc/window_hooks.h"
#include "platform/mfc/wnd.h"

namespace {

std::vector<CWnd *> &Stack() {
  static std::vector<CWnd *> stack{nullptr};
  return stack;
}

void Lock(CWnd *window) {
  if (auto *lock = GetInterfaceAs<ILockObjectOverload>(window, IID_ILockObjectOverload))
    lock->Lock();
  else
    AddRefWindowAndBag(window);
}

void Unlock(CWnd *window) {
  if (auto *lock = GetInterfaceAs<ILockObjectOverload>(window, IID_ILockObjectOverload))
    lock->Unlock();
  else
    ReleaseWindowAndBag(window);
}

bool PushHook(CWnd *window) { return TrackDispatchingWindow(window, true); }
void PopHook(CWnd *window) { TrackDispatchingWindow(window, false); }

}  // namespace

bool TrackDispatchingWindow(CWnd *window, bool entering) {
  std::vector<CWnd *> &stack = Stack();
  if (entering) {
    if (!window || !window->GetPropertyBag()) return false;
    Lock(window);
    stack.push_back(window);
    return true;
  }
  if (stack.size() > 1 && stack.back() == window && window) {
    stack.pop_back();
    Unlock(window);
    return true;
  }
  // A destroyed window's null entry: popped without unlocking, since
  // ForgetWindow released what it held.
  if (stack.size() > 1 && stack.back() == nullptr) stack.pop_back();
  return false;
}

void ForgetWindow(CWnd *window) {
  if (!window) return;
  for (size_t i = 1; i < Stack().size(); ++i)
    if (Stack()[i] == window) {
      Stack()[i] = nullptr;
      Unlock(window);
    }
}

int32_t CountDispatchingFor(ISupports *propertyBag) {
  if (!propertyBag) return 0;
  int32_t count = 0;
  for (size_t i = 1; i < Stack().size(); ++i) {
    CWnd *window = Stack()[i];
    if (!window) continue;
    if (window->GetPropertyBag() == propertyBag) {
      ++count;
    } else if (window->GetInterface(IID_COrvikPanelObject)) {
      CWnd *owner = window->GetParent();
      if (owner && owner->GetPropertyBag() == propertyBag) ++count;
    }
  }
  return count;
}

int DispatchingDepth() { return static_cast<int>(Stack().size()) - 1; }

void InstallWindowLockManager() {
  CWndObjectHooks hooks = AfxWindowObjectHooks();
  hooks.pushDispatching = &PushHook;
  hooks.popDispatching = &PopHook;
  hooks.forgetDispatching = &ForgetWindow;
  AfxSetWindowObjectHooks(hooks);
}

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

// One entry: a class-library window, or an object standing for a window
// that has none; both null at the bottom and for a destroyed window.
struct DispatchingEntry {
  CWnd *window = nullptr;
  DispatchingObject object;
  bool IsNull() const { return !window && !object.object; }
};

std::vector<DispatchingEntry> &Stack() {
  static std::vector<DispatchingEntry> stack{DispatchingEntry{}};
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

void LockObject(const DispatchingObject &entry) {
  if (auto *lock = GetInterfaceAs<ILockObjectOverload>(entry.object, IID_ILockObjectOverload)) {
    lock->Lock();
    return;
  }
  entry.object->AddRef();
  entry.bag->AddRef();
}

void UnlockObject(const DispatchingObject &entry) {
  if (auto *lock = GetInterfaceAs<ILockObjectOverload>(entry.object, IID_ILockObjectOverload)) {
    lock->Unlock();
    return;
  }
  ISupports *bag = entry.bag;
  entry.object->Release();
  bag->Release();
}

bool PushHook(CWnd *window) { return TrackDispatchingWindow(window, true); }
void PopHook(CWnd *window) { TrackDispatchingWindow(window, false); }

// A destroyed window's null entry on top: popped without unlocking, since
// ForgetWindow released what it held.
void PopNullEntry() {
  std::vector<DispatchingEntry> &stack = Stack();
  if (stack.size() > 1 && stack.back().IsNull()) stack.pop_back();
}

}  // namespace

bool TrackDispatchingWindow(CWnd *window, bool entering) {
  std::vector<DispatchingEntry> &stack = Stack();
  if (entering) {
    if (!window || !window->GetPropertyBag()) return false;
    Lock(window);
    stack.push_back(DispatchingEntry{window, {}});
    return true;
  }
  if (stack.size() > 1 && stack.back().window == window && window) {
    stack.pop_back();
    Unlock(window);
    return true;
  }
  PopNullEntry();
  return false;
}

bool TrackDispatchingWindow(const DispatchingObject &window, bool entering) {
  std::vector<DispatchingEntry> &stack = Stack();
  if (entering) {
    if (!window.object || !window.bag) return false;
    LockObject(window);
    stack.push_back(DispatchingEntry{nullptr, window});
    return true;
  }
  if (stack.size() > 1 && window.object && stack.back().object.object == window.object) {
    const DispatchingObject held = stack.back().object;
    stack.pop_back();
    UnlockObject(held);
    return true;
  }
  PopNullEntry();
  return false;
}

void ForgetWindow(CWnd *window) {
  if (!window) return;
  for (size_t i = 1; i < Stack().size(); ++i)
    if (Stack()[i].window == window) {
      Stack()[i].window = nullptr;
      Unlock(window);
    }
}

int32_t CountDispatchingFor(ISupports *propertyBag) {
  if (!propertyBag) return 0;
  int32_t count = 0;
  for (size_t i = 1; i < Stack().size(); ++i) {
    const DispatchingEntry &entry = Stack()[i];
    if (entry.object.object) {
      if (entry.object.bag == propertyBag || entry.object.ownerBag == propertyBag) ++count;
      continue;
    }
    CWnd *window = entry.window;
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

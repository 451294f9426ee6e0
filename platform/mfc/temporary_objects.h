// Stand-in objects for handles that no object owns: CWnd::FromHandle,
// CMenu::FromHandle, CDC::FromHandle and the GDI objects' FromHandle give out
// one per handle until the application is next idle, when they are deleted
// (with their handle member cleared first, so the window, menu, DC or
// drawing object itself is never destroyed). Main thread only, as are the
// handles.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

// Deletes every stand-in of every kind (CWinThread::OnIdle).
void AfxDeleteTemporaryObjects();
// For the kinds below: remembers how to delete their stand-ins.
void AfxRegisterTemporaryKind(void (*deleteAll)());

template <class Object, class Base, class Handle, Handle Base::*Member>
class TemporaryObjects {
 public:
  static Object *Get(Handle handle) {
    if (!handle) return nullptr;
    std::unique_ptr<Object> &slot = Map()[handle];
    if (!slot) {
      slot = std::make_unique<Object>();
      (*slot).*Member = handle;
    }
    return slot.get();
  }

  // The stand-in of the handle leaves the map (an object now owns the
  // handle); it is deleted without touching the handle.
  static void Forget(Handle handle) {
    auto found = Map().find(handle);
    if (found == Map().end()) return;
    (*found->second).*Member = nullptr;
    Map().erase(found);
  }

  static void DeleteAll() {
    auto stand_ins = std::move(Map());
    Map().clear();
    for (auto &[handle, object] : stand_ins) (*object).*Member = nullptr;
  }

 private:
  static std::unordered_map<Handle, std::unique_ptr<Object>> &Map() {
    static std::unordered_map<Handle, std::unique_ptr<Object>> map;
    static bool registered = (AfxRegisterTemporaryKind(&DeleteAll), true);
    (void)registered;
    return map;
  }
};

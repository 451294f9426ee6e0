// The temporary-file registry over a map of names to counted entries.
#include "foundation/file_name_manager.h"

#include "foundation/runtime_host.h"
#include "foundation/runtime_error.h"

namespace {
// Counts the users of each file name in one registry object shared through GetFileNameManager.
// Each Register needs its own Release, since an entry lives until its count reaches 0, and until
// then CheckNotRegistered raises the error.
constexpr int kErrorNameInUse = 9;

CFileNameManager registry;
}  // namespace

CFileNameManager::~CFileNameManager() {
  POSITION position = GetStartPosition();
  while (position) {
    CString name;
    void *entry;
    GetNextAssoc(position, name, entry);
    // The map holds untyped pointers, so RemoveAll would not free the entries.
    delete static_cast<_FNM_ENTRY *>(entry);
  }
  RemoveAll();
}

void CFileNameManager::Register(const char *name, uint32_t flags) {
  void *found;
  if (Lookup(name, found)) {
    auto *entry = static_cast<_FNM_ENTRY *>(found);
    ++entry->refCount;
    entry->notifyFlags |= flags;
    return;
  }
  SetAt(name, new _FNM_ENTRY{1, flags});
  // Only a new name is announced here; flags merged in later still decide the notice in Release.
  if (flags) RuntimeHost().NotifyNavigatorOfFile(name);
}

bool CFileNameManager::Release(const char *name) {
  void *found;
  if (!Lookup(name, found)) return false;
  auto *entry = static_cast<_FNM_ENTRY *>(found);
  if (--entry->refCount > 0) return true;
  // Copied because the entry is deleted before the notice is sent.
  uint32_t flags = entry->notifyFlags;
  RemoveKey(name);
  delete entry;
  if (flags) RuntimeHost().NotifyNavigatorOfFile(name);
  return true;
}

bool CFileNameManager::IsRegistered(const char *name) {
  void *found;
  return Lookup(name, found);
}

void CFileNameManager::CheckNotRegistered(const char *name) {
  if (IsRegistered(name)) RaiseErrorText(kErrorNameInUse, name);
}

IFileNameManager *GetFileNameManager() { return &registry; }

// The registry of the program's temporary files. Whoever creates a scratch
// or working file registers its name (with flags that ask for the file
// navigator to be told about it) and releases it when done; a registered
// name counts as in use, so the file commands refuse to delete or create
// over it. Names are compared exactly.
#pragma once

#include <cstdint>

#include "platform/mfc/maps.h"

struct _FNM_ENTRY {
  int32_t refCount;
  uint32_t notifyFlags;
};

// The registry's operations, in slot order.
class IFileNameManager {
 public:
  // A known name gains a reference and the flags; a new one gets an entry
  // with count 1, and the navigator is told about it when the flags are not
  // 0.
  virtual void Register(const char *name, uint32_t flags) = 0;
  // Drops a reference; at 0 the entry goes (the navigator is told when its
  // flags were not 0). False for a name that is not registered.
  virtual bool Release(const char *name) = 0;
  virtual bool IsRegistered(const char *name) = 0;
  // Run-time error 9 with the name when it is registered.
  virtual void CheckNotRegistered(const char *name) = 0;

 protected:
  ~IFileNameManager() = default;
};

class CFileNameManager : public IFileNameManager, public CMapStringToPtr {
 public:
  CFileNameManager() = default;
  ~CFileNameManager() override;
  CFileNameManager(const CFileNameManager &) = delete;
  CFileNameManager &operator=(const CFileNameManager &) = delete;

  void Register(const char *name, uint32_t flags) override;
  bool Release(const char *name) override;
  bool IsRegistered(const char *name) override;
  void CheckNotRegistered(const char *name) override;
};

// The program's one registry, from start to exit.
IFileNameManager *GetFileNameManager();

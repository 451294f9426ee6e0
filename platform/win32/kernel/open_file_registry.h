// The files this process holds open, by device and inode, with the access and
// sharing each handle was opened with and the byte ranges each has locked.
// Windows enforces share modes and locks in the kernel; Linux has neither, so
// the file functions check them here: an open whose access another handle's
// sharing forbids (or whose sharing forbids another handle's access) fails
// with ERROR_SHARING_VIOLATION, and a read or write that touches a range
// locked by another handle fails with ERROR_LOCK_VIOLATION. Share modes hold
// between the handles of this process only; locks also reach other processes
// through Linux open-file-description locks (file_io.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>

#include "platform/win32/types.h"

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator<(const FileIdentity &other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

// What an open may do and lets others do, reduced to the three rights that
// sharing governs.
struct OpenRights {
  bool read = false, write = false, del = false;
  bool shareRead = false, shareWrite = false, shareDelete = false;
};

class OpenFileRegistry {
 public:
  static OpenFileRegistry &Instance();

  // Registers an open of the file; 0 with ERROR_SHARING_VIOLATION when it
  // conflicts with an open already registered. The id names the open later.
  uint64_t Register(const FileIdentity &file, const OpenRights &rights);
  // Forgets an open and every lock it holds.
  void Unregister(const FileIdentity &file, uint64_t id);
  // Whether every open of the file lets others delete (or rename) it.
  bool DeletionAllowed(const FileIdentity &file);

  // Whether a range overlaps a lock that another open holds.
  bool LockedByOther(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length);
  // Records a lock; false when it overlaps any lock of the file, the
  // opener's own included (Windows refuses overlapping locks).
  bool AddLock(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length);
  // Removes the lock of exactly this range held by this open; false when there
  // is none.
  bool RemoveLock(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length);

  // Serialises a lock change with the Linux lock that mirrors it.
  std::mutex &LockMutex() { return lockMutex_; }

 private:
  struct Impl;
  Impl &impl();
  std::mutex lockMutex_;
};

// Reads the access and share mode of CreateFileA into rights.
OpenRights RightsOf(DWORD desiredAccess, DWORD shareMode);

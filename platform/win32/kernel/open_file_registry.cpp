// Share-mode and byte-range-lock book-keeping of the open files.
#include "platform/win32/kernel/open_file_registry.h"

#include <map>
#include <vector>

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// One successful Register call: the id it returned, and the rights that later opens of the file
// are checked against.
struct Open {
  uint64_t id;
  OpenRights rights;
};

// A locked byte range; owner is the id of the open that holds it, which lets Unregister drop the
// locks together with the open.
struct Lock {
  uint64_t owner;
  ULONGLONG offset, length;
};

struct FileRecord {
  std::vector<Open> opens;
  std::vector<Lock> locks;
};

// Compares the last bytes of the ranges, not their ends. Offset 10 with length 5 ends at byte 14,
// so a range from 15 does not overlap it. An empty range overlaps nothing.
bool Overlaps(ULONGLONG aOffset, ULONGLONG aLength, ULONGLONG bOffset, ULONGLONG bLength) {
  if (aLength == 0 || bLength == 0) return false;
  ULONGLONG aLast = aOffset + (aLength - 1), bLast = bOffset + (bLength - 1);
  // A range that runs past the largest offset wraps round and would seem to end before it starts;
  // it is cut off at the largest offset instead.
  if (aLast < aOffset) aLast = ~0ULL;
  if (bLast < bOffset) bLast = ~0ULL;
  return aOffset <= bLast && bOffset <= aLast;
}

// Opens that neither read, write nor delete (attribute queries) take no part
// in sharing, as on Windows.
bool Conflicts(const OpenRights &a, const OpenRights &b) {
  if (!(a.read || a.write || a.del) || !(b.read || b.write || b.del)) return false;
  // Sharing must hold both ways. If one handle reads and shares only reading, a second that wants
  // to write conflicts even if it shares everything itself.
  return (a.read && !b.shareRead) || (a.write && !b.shareWrite) || (a.del && !b.shareDelete) ||
         (b.read && !a.shareRead) || (b.write && !a.shareWrite) || (b.del && !a.shareDelete);
}

}  // namespace

// The mutex guards both the map and nextId. Ids start at 1 because Register returns 0 for a
// refusal.
struct OpenFileRegistry::Impl {
  std::mutex mutex;
  std::map<FileIdentity, FileRecord> files;
  uint64_t nextId = 1;
};

OpenFileRegistry &OpenFileRegistry::Instance() {
  static OpenFileRegistry registry;
  return registry;
}

OpenFileRegistry::Impl &OpenFileRegistry::impl() {
  // Never destroyed: file handles still open at exit close while the handle
  // table is destroyed, and unregister themselves here.
  static Impl *const state = new Impl;
  return *state;
}

OpenRights RightsOf(DWORD desiredAccess, DWORD shareMode) {
  OpenRights r;
  bool all = desiredAccess & GENERIC_ALL;
  // Execute access counts as reading, and in the next line appending counts as writing, because
  // sharing knows only three rights. An access mask with none of these bits leaves all three
  // false.
  r.read = all || (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE));
  r.write = all || (desiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA));
  r.del = all || (desiredAccess & DELETE);
  r.shareRead = shareMode & FILE_SHARE_READ;
  r.shareWrite = shareMode & FILE_SHARE_WRITE;
  r.shareDelete = shareMode & FILE_SHARE_DELETE;
  return r;
}

// The check and the insertion happen under one lock, so two conflicting opens on different threads
// cannot both succeed.
uint64_t OpenFileRegistry::Register(const FileIdentity &file, const OpenRights &rights) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  FileRecord &record = state.files[file];
  for (const Open &open : record.opens)
    if (Conflicts(open.rights, rights)) {
      if (record.opens.empty()) state.files.erase(file);
      SetLastError(ERROR_SHARING_VIOLATION);
      return 0;
    }
  uint64_t id = state.nextId++;
  record.opens.push_back({id, rights});
  return id;
}

void OpenFileRegistry::Unregister(const FileIdentity &file, uint64_t id) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.files.find(file);
  if (it == state.files.end()) return;
  std::erase_if(it->second.opens, [id](const Open &open) { return open.id == id; });
  std::erase_if(it->second.locks, [id](const Lock &l) { return l.owner == id; });
  // The record goes with its last open, so a later file that is given the same inode number starts
  // without old entries. An unknown file or id changes nothing.
  if (it->second.opens.empty()) state.files.erase(it);
}

bool OpenFileRegistry::DeletionAllowed(const FileIdentity &file) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.files.find(file);
  if (it == state.files.end()) return true;
  for (const Open &open : it->second.opens)
    if (!open.rights.shareDelete) return false;
  return true;
}

bool OpenFileRegistry::LockedByOther(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.files.find(file);
  if (it == state.files.end()) return false;
  for (const Lock &l : it->second.locks)
    if (l.owner != id && Overlaps(l.offset, l.length, offset, length)) return true;
  return false;
}

bool OpenFileRegistry::AddLock(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Creates the record if there is none, and only Unregister removes records, so id should belong
  // to an open that is still registered.
  FileRecord &record = state.files[file];
  for (const Lock &l : record.locks)
    if (Overlaps(l.offset, l.length, offset, length)) return false;
  record.locks.push_back({id, offset, length});
  return true;
}

bool OpenFileRegistry::RemoveLock(const FileIdentity &file, uint64_t id, ULONGLONG offset, ULONGLONG length) {
  Impl &state = impl();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto it = state.files.find(file);
  if (it == state.files.end()) return false;
  auto &locks = it->second.locks;
  // Only an exact match counts: a lock of 10 bytes at offset 0 is not released by unlocking 5
  // bytes at 0. One call removes one lock, and it returns at once because the erase invalidates
  // the iterator.
  for (auto l = locks.begin(); l != locks.end(); ++l)
    if (l->owner == id && l->offset == offset && l->length == length) {
      locks.erase(l);
      return true;
    }
  return false;
}

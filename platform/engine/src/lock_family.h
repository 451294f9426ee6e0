// Locks between processes and between cursor families of one process: Linux
// open-file-description locks on byte regions of the table's main file,
// taken on a descriptor each family opens for itself. Such locks conflict
// between families even inside one process and, unlike classic POSIX
// record locks, are not dropped when some other descriptor of the file is
// closed. The regions lie far above any data:
//
//   0x80000000       open mode: read lock while open shared, write lock while exclusive
//   0x80000001       append, 0x80000002 index, 0x80000003 memo (held for one change)
//   0x40000000 + n   record n; the whole range 0x40000000..0x7FFFFFFF is the table lock
//
// A conflicting request is retried every 100 ms for the wait given, then
// answered with the conflict's result code. Local file systems only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

enum class LockRegion : uint64_t { Append = 0x80000001, Index = 0x80000002, Memo = 0x80000003 };

class LockFamily {
 public:
  static constexpr uint64_t kOpenMode = 0x80000000;
  static constexpr uint64_t kRecordBase = 0x40000000;
  static constexpr uint64_t kRecordRange = 0x3FFFFFFF;
  static constexpr size_t kMaxRecordLocks = 100000;
  static constexpr int kRetryMs = 100;

  explicit LockFamily(const std::string &linuxPath);
  ~LockFamily();
  LockFamily(const LockFamily &) = delete;
  LockFamily &operator=(const LockFamily &) = delete;

  // kEngLockedByAnother when someone has the file exclusively; for an
  // exclusive open kEngExclusiveImpossible when others merely have it open.
  void OpenShared(int waitMs);
  void OpenExclusive(int waitMs);
  void CloseOpenMode();
  // The family's file now goes by another name (renamed into a table's place).
  void Renamed(const std::string &linuxPath) { path_ = linuxPath; }

  // Any operation that creates over, overwrites, empties or replaces a table
  // family by name holds it exclusively first, before a file is touched, and
  // for as long as it writes: a family some cursor of any process has open
  // is refused with kEngExclusiveImpossible (kEngLockedByAnother when held
  // exclusively), the table's name as context. Nothing is held (null) when
  // there is no file at linuxPath.
  static std::unique_ptr<LockFamily> ClaimForReplacement(const std::string &linuxPath);

  // kEngRecordLocked held by another, kEngAlreadyLocked held by this family,
  // kEngTooManyLocks past the family's limit.
  void LockRecord(uint32_t record, int waitMs);
  // kEngNotLocked when this family holds no lock on it.
  void UnlockRecord(uint32_t record);
  void UnlockAllRecords();
  // 0 unlocked, 1 locked by this family, 2 locked by another (probed, no wait).
  int RecordStatus(uint32_t record) const;
  const std::set<uint32_t> &Records() const { return records_; }

  // A table lock conflicts with every other family's record and table locks
  // (kEngLockedByAnother); this family's own record locks stay held.
  void LockTable(bool write, int waitMs);
  void UnlockTable();  // kEngNotLocked when none is held
  bool TableLocked() const { return tableHeld_; }

  // A short hold of a control region (append, index or memo). Others hold
  // these for one operation only, so a conflict is retried every
  // 100 microseconds for up to kControlWaitMs whatever the session's lock wait:
  // two processes appending at once wait for each other rather than fail.
  static constexpr int kControlWaitMs = 10000;
  void Hold(LockRegion region, bool write);
  void Release(LockRegion region);

 private:
  // Keeps the process's list of the files it holds open modes on, which
  // tells a refusal whether this program or another keeps the table.
  void NoteOpenMode(bool held);
  // One non-blocking attempt; false on a conflict.
  bool TrySet(short type, uint64_t start, uint64_t length);
  // TrySet retried every retryUs for the wait; false when it never succeeded.
  bool SetWithin(short type, uint64_t start, uint64_t length, int waitMs, int retryUs = kRetryMs * 1000);
  void Unlock(uint64_t start, uint64_t length);
  // The type of another holder's conflicting lock, or F_UNLCK.
  short Conflict(short type, uint64_t start, uint64_t length) const;
  // Applies type to the table range without touching the family's records.
  bool SetTableGaps(short type, int waitMs);

  std::string path_;
  int descriptor_;
  std::set<uint32_t> records_;
  bool openModeHeld_ = false;
  bool tableHeld_ = false;
  short tableType_ = 0;  // F_RDLCK or F_WRLCK while held
};

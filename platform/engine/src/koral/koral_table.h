// One open Koral table family as a cursor family sees it: the .dbf and its
// memo file through the process's shared file entries, the lock family,
// and the parsed header. The record count and the other changing header
// bytes are always read from the cached header block, so every cursor of
// the process sees one count; in exclusive use that costs no system call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/koral_index.h"
#include "platform/engine/src/koral/memo_file.h"

class BlockCache;
class SharedFile;
class LockFamily;
struct UndoStep;
class TableAccess;
class FileCipher;
class LanguageDriver;

class KoralTable;

// What a local transaction keeps of a table's changes while it runs: told
// before a record is overwritten, after records are appended, of memo values
// the records stopped pointing at (they stay until the commit) and of record
// or table locks given up (they stay until the end). Record 0 is the table lock.
class KoralChangeLog {
 public:
  virtual ~KoralChangeLog() = default;
  virtual void BeforeWrite(KoralTable &table, uint32_t record) = 0;
  // Records first..first+count-1 are about to be written past the end.
  virtual void BeforeAppend(KoralTable &table, uint32_t first, size_t count) = 0;
  virtual void Appended(KoralTable &table, uint32_t first, size_t count) = 0;
  virtual void MemoReleased(KoralTable &table, uint32_t block) = 0;
  virtual void LockReleased(KoralTable &table, uint32_t record) = 0;
};

struct KoralOpenRequest {
  std::string linuxPath;
  std::string windowsPath;
  bool readOnly = false;
  bool exclusive = false;
  int waitMs = 0;
  // The session whose logon a protected table is opened for: the owner of
  // the database it is opened through (0: the current session).
  ENGHandle session = 0;
  // The open a repair makes of a family a crash left (no repair of its own).
  bool repairing = false;
};

struct KoralCreateRequest {
  std::string linuxPath;
  DbfHeader header;  // level, language id and fields set
  uint16_t memoBlockSize = 512;
  bool overwrite = false;
};

class KoralTable {
 public:
  static std::shared_ptr<KoralTable> Open(const KoralOpenRequest &request);
  // Writes a new, empty table (and its memo file when it has BLOB fields).
  static void Create(KoralCreateRequest request);
  // The language driver of a header's language byte (the configured one
  // when the byte is 0 or unknown).
  static const LanguageDriver &DriverFor(uint8_t languageId);
  // The memo file's name beside a table file ("X.DBF" -> "X.DBT", same case).
  static std::string MemoPath(const std::string &tablePath);
  ~KoralTable();

  const DbfHeader &Header() const { return header_; }
  const std::string &WindowsPath() const { return windowsPath_; }
  const std::string &LinuxPath() const;
  // The caches of the table's files (.dbf, memo file, open index files).
  std::vector<BlockCache *> FamilyCaches();
  bool ReadOnly() const { return readOnly_; }
  bool Exclusive() const { return exclusive_; }
  const LanguageDriver &Driver() const { return *driver_; }
  LockFamily &Locks() { return *locks_; }
  MemoFile *Memo() { return memo_.get(); }
  // A protected table's rights for the session that opened it (null: the
  // table is not protected), and the cipher its index files use.
  const TableAccess *Access() const { return access_.get(); }
  std::shared_ptr<const FileCipher> IndexCipher(bool multiple) const;
  // Blanks, in a record handed out, the fields the session may not see.
  void Present(uint8_t *record) const;
  // Whether the session may not see table field i (from 0) at all, and its
  // stored right (31 on tables that are not protected).
  bool FieldHidden(size_t i) const;
  uint8_t FieldRight(size_t i) const;
  // Bumped when the records are renumbered (ZAP, PACK): bookmarks of an
  // earlier incarnation are refused.
  uint32_t Incarnation() const { return incarnation_; }

  // The current count; in shared use it first catches up with other writers.
  uint32_t RecordCount();
  // Record n (from 1); kEngRecordGone beyond the count.
  void ReadRecord(uint32_t n, uint8_t *record);
  // Writes record n; a table with a lock field keeps the stored field with
  // its change counter one higher.
  void WriteRecord(uint32_t n, const uint8_t *record);
  // Names this process's user and the time in record n's lock field (a
  // lock was just taken on it); nothing for tables without one, read-only
  // tables or records beyond the count.
  void StampLockHolder(uint32_t n);
  // Appends records (each a record length) and returns the first's number.
  uint32_t Append(const uint8_t *records, size_t count);
  // Inserts a record before record n, moving the later ones down.
  void InsertAt(uint32_t n, const uint8_t *record);
  // Takes back appended records first..first+count-1: while they are the
  // last, their keys leave the indexes and the table ends before them
  // again; when others appended after them they are marked deleted.
  void RemoveAppended(uint32_t first, uint32_t count, int waitMs);

  // The transaction watching this table's changes (null: none).
  void SetChangeLog(KoralChangeLog *log) { changeLog_ = log; }
  KoralChangeLog *ChangeLog() const { return changeLog_; }
  // Frees a memo value no record points at any more (kept until the
  // commit while a transaction runs).
  void ReleaseMemo(uint32_t block);
  // Gives up a record lock, every record lock or the table lock (kept
  // until the end while a transaction runs).
  void UnlockRecord(uint32_t n);
  void UnlockAllRecords();
  void UnlockTable();
  // The 32 header bytes, and a rewrite of them where only byte 13 may differ.
  void HeaderImage(uint8_t *out32);
  void SetHeaderImage(const uint8_t *in32);
  // The last update as year since 1900, month, day.
  void LastUpdate(int &yearSince1900, int &month, int &day);
  // Writes dirty blocks (and makes them durable when asked); a durable
  // flush of an exclusive table clears its "being written" mark.
  void Flush(bool durable);
  // What the open (or an index file's) repaired, said once for the
  // engine's error context; empty when nothing was. Index files rebuilt
  // are made durable and lose their marks first.
  std::string TakeRepairNote();
  // The "being written" mark: header byte 14 of the .dbf (the format's
  // flag of an unfinished transaction) and a reserved header byte of each
  // open index file. Set, and made durable, before the first change that
  // may reach the files (exclusive use: the first change after an open or
  // a clean flush; shared use: each write hold of the indexes), cleared
  // once the changes are written. An open that finds it set by a writer
  // that is gone repairs the family (RepairIfLeft).
  void SetBeingWritten(bool on);
  static constexpr uint64_t kBeingWrittenByte = 14;
  // Exclusive use: the mark is set as the first change of the family is
  // about to reach a file (a write guard on every file of the family), so
  // that changes that stay in the cache until a clean flush cost nothing.
  void ArmBeingWritten();
  // Whether this process changed the table since it opened it.
  bool Modified() const { return changed_; }
  // Forgets what is cached of both files.
  void Refresh();
  // Shared use, a record lock just taken: catches up with other writers
  // through the change stamp and reads record n itself from the file again,
  // so a locked read never trusts the cache; the rest stays cached.
  void RereadRecord(uint32_t n);
  // Memo changes run under the memo lock in shared use.
  // Shared use: forget cached memo blocks before reading a value.
  void RefreshMemo();
  void WithMemo(const std::function<void(MemoFile &)> &body);

  // Shared use: index pages are read under a read hold of the index lock
  // and changed under a write hold, and the outermost hold first re-reads
  // every index when another process changed the table since. Nested holds
  // share the outermost; a write hold flushes the index files before the
  // lock goes, so the next holder reads what was written.
  class IndexHold {
   public:
    // opening: held while an index file's header is read, before the family
    // has any index open.
    IndexHold(KoralTable &table, bool write, bool opening = false);
    ~IndexHold();
    IndexHold(const IndexHold &) = delete;
    IndexHold &operator=(const IndexHold &) = delete;

   private:
    void Leave();
    KoralTable *table_ = nullptr;  // null: nothing held (exclusive use, no index)
  };

  // The index orders open on the family, in engine order; every append and
  // record write keeps them in step.
  std::vector<std::shared_ptr<KoralIndex>> &Indexes() { return indexes_; }
  // The open index of that file (any case), or null.
  std::shared_ptr<KoralIndex> IndexOfFile(const std::string &linuxPath);
  // Adds an open index at its place in engine order (production tags,
  // single-index files, other multiple-index files).
  void AddIndex(std::shared_ptr<KoralIndex> index);
  // Header byte 28: whether the table has a production index.
  void SetProductionIndex(bool present);
  // The production index file's name beside the table ("X.DBF" -> "X.MDX",
  // same case), in Linux and in Windows form.
  std::string ProductionIndexPath() const;
  std::string ProductionIndexName() const;
  // Opens the production index's tags when the header says there is one:
  // kEngIndexNotFound (context 7) when the file is missing; never opened
  // without it. In shared use its header is read under the index lock.
  void OpenProductionIndex();

  // ZAP: no records, the memo file back to a fresh header naming the same
  // table, every open index emptied (exclusive use).
  void Zap();
  // PACK: deleted records dropped, the memo file left with live values
  // only, every open index rebuilt.
  void Pack();
  // SORT in place: records 1 to the count become the records next() hands
  // out in turn (memo pointers travel with them), every open index is
  // rebuilt and bookmarks of the former order are refused (exclusive use).
  void Reorder(const std::function<const uint8_t *()> &next);

 private:
  KoralTable() = default;
  // Before an open: a family a crash left half written (the mark set with
  // its writer gone, or an undo file whose transaction is gone) is taken
  // back and repaired under an exclusive open of its own; the engine's
  // error context says so. Refused, naming the table and the repair, when
  // others have it open.
  static std::string RepairIfLeft(const KoralOpenRequest &request);
  // The repair itself, on this exclusive open: undo steps taken back,
  // bytes past the count cut, memo bytes past the memo file's end cut,
  // the production tags rebuilt, the marks cleared.
  void Repair(const std::vector<UndoStep> &steps);
  // An index file opened with its mark set: rebuilt when the family is
  // held alone, else refused.
  void RepairIndexIfLeft(KoralIndex &index);
  void RequireWritable() const;
  void Changed();      // the first change after the open sets the date
  void Publish();      // shared use: make our writes visible to others
  void SetCount(uint32_t count);
  // WriteRecord without the lock-field rule (records moved by InsertAt).
  void Store(uint32_t n, const uint8_t *record);
  void RebuildIndexes();
  // Runs a rewrite of the whole family (PACK, ZAP, SORT in place) in a
  // scratch copy beside it, then puts the copy in its place under the
  // rename journal: a failure or a crash at any moment leaves the old
  // family or the new one. With emptying, only what the rewrite keeps of
  // each file (the headers) is copied.
  void RewriteInScratch(const std::string &what, bool emptying, const std::function<void()> &rewrite);
  uint64_t RecordOffset(uint32_t n) const { return header_.headerLength + uint64_t(n - 1) * header_.recordLength; }

  std::shared_ptr<SharedFile> dbf_;
  std::shared_ptr<SharedFile> memoFile_;
  std::unique_ptr<MemoFile> memo_;
  std::unique_ptr<LockFamily> locks_;
  const LanguageDriver *driver_ = nullptr;
  DbfHeader header_;
  std::string windowsPath_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  bool changed_ = false;
  bool marked_ = false;  // the "being written" mark is set on the files
  bool repairing_ = false;
  std::string repairNote_;
  // The files ArmBeingWritten's guards wait on.
  std::vector<std::shared_ptr<SharedFile>> armedFiles_;
  std::set<std::string> markedPaths_;  // the index files this open marked
  std::set<std::string> rebuiltFiles_;  // index files found marked and rebuilt
  // Their tags rebuilt and durable, the marks of rebuiltFiles_ go.
  void ClearRebuiltMarks();
  void ArmFile(const std::shared_ptr<SharedFile> &file);
  void Disarm();
  int lockField_ = -1;
  uint32_t incarnation_ = 1;
  int indexHolds_ = 0;        // nested IndexHolds
  bool indexWriteHeld_ = false;
  uint64_t indexGeneration_ = 0;  // the .dbf's generation the indexes were last read at
  std::shared_ptr<const TableAccess> access_;
  KoralChangeLog *changeLog_ = nullptr;
  std::vector<std::shared_ptr<KoralIndex>> indexes_;  // last: they refer to the header
};

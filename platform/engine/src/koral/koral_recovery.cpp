// What a killed writer leaves behind, found and repaired at the next open:
// the "being written" mark of the .dbf and its index files, and the undo
// file of a transaction whose process is gone. The repair runs under an
// exclusive open of its own, before the caller's open reads anything, and
// leaves a note in the engine's error context; when others have the table
// open the caller's open is refused with the table named and the repair
// (an exclusive open) said.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/security/table_access.h"
#include "platform/engine/src/transactions/undo_file.h"

namespace {

// The .dbf's mark as the file holds it (false when it cannot be read:
// the open that follows says why).
bool RecoveryMarkSet(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t mark = 0;
  bool set = ::pread(fd, &mark, 1, off_t(KoralTable::kBeingWrittenByte)) == 1 && mark != 0;
  ::close(fd);
  return set;
}

std::string RecoveryShownName(const KoralOpenRequest &r) {
  std::string name = r.windowsPath.substr(r.windowsPath.find_last_of('\\') + 1);
  for (char &c : name) c = char(std::toupper(uint8_t(c)));
  return name;
}

}  // namespace

const std::string &KoralTable::LinuxPath() const { return dbf_->Path(); }

std::vector<BlockCache *> KoralTable::FamilyCaches() {
  std::vector<BlockCache *> caches{&dbf_->Cache()};
  if (memoFile_) caches.push_back(&memoFile_->Cache());
  for (auto &index : indexes_) {
    BlockCache *cache = &index->Storage()->Cache();
    if (std::find(caches.begin(), caches.end(), cache) == caches.end()) caches.push_back(cache);
  }
  return caches;
}

void KoralTable::SetBeingWritten(bool on) {
  if (readOnly_ || marked_ == on) return;
  if (on) Disarm();
  // Set, it reaches the disk before any change it covers (durably where
  // the table is ours alone, for as long as we write); cleared, after the
  // changes were written. A clear lost to a power cut costs a needless
  // repair, never a missed one. The .dbf's mark is set first and cleared
  // last, so that an index file is never marked without it: the open's
  // repair of the family then covers the index files.
  uint8_t mark = on ? 1 : 0;
  bool durable = on && exclusive_;
  if (on) dbf_->Cache().WriteThrough(kBeingWrittenByte, &mark, 1, durable);
  std::vector<SharedFile *> files;
  for (auto &index : indexes_) {
    SharedFile *file = index->Storage().get();
    if (!file->Writable() || std::find(files.begin(), files.end(), file) != files.end()) continue;
    files.push_back(file);
    file->Cache().WriteThrough(index->BeingWrittenByte(), &mark, 1, durable);
    if (on) markedPaths_.insert(file->Path());
  }
  if (!on) markedPaths_.clear();
  if (!on) dbf_->Cache().WriteThrough(kBeingWrittenByte, &mark, 1, durable);
  marked_ = on;
}

void KoralTable::ArmBeingWritten() {
  if (!armedFiles_.empty() || marked_ || readOnly_) return;
  ArmFile(dbf_);
  if (memoFile_) ArmFile(memoFile_);
  for (auto &index : indexes_) ArmFile(index->Storage());
}

void KoralTable::ArmFile(const std::shared_ptr<SharedFile> &file) {
  if (std::find(armedFiles_.begin(), armedFiles_.end(), file) == armedFiles_.end()) armedFiles_.push_back(file);
  for (auto &armed : armedFiles_) armed->Cache().AddWriteGuard(this, [this] { SetBeingWritten(true); });
}

void KoralTable::Disarm() {
  for (auto &file : armedFiles_) file->Cache().RemoveWriteGuard(this);
  armedFiles_.clear();
}

std::string KoralTable::RepairIfLeft(const KoralOpenRequest &r) {
  std::string undoPath = UndoFile::PathFor(r.linuxPath);
  struct stat st {};
  bool undo = ::stat(undoPath.c_str(), &st) == 0 && !UndoFile::Live(r.linuxPath);
  if (!undo) {
    if (!RecoveryMarkSet(r.linuxPath)) return {};
    // A writer in shared use holds its mark only under a write hold of the
    // index lock: under a hold of our own, a mark still set is a gone
    // writer's. A family held exclusively is left to the open to refuse.
    LockFamily probe(r.linuxPath);
    try {
      probe.OpenShared(0);
    } catch (const EngineError &) {
      return {};
    }
    probe.Hold(LockRegion::Index, false);
    bool set = RecoveryMarkSet(r.linuxPath);
    probe.Release(LockRegion::Index);
    probe.CloseOpenMode();
    if (!set) return {};
  }
  KoralOpenRequest own = r;
  own.exclusive = true;
  own.readOnly = false;
  own.waitMs = 0;
  own.repairing = true;
  std::string name = RecoveryShownName(r);
  std::shared_ptr<KoralTable> t;
  try {
    t = Open(own);
  } catch (EngineError &e) {
    if (e.code != kEngExclusiveImpossible && e.code != kEngLockedByAnother) throw;
    FailWith(kEngExclusiveImpossible, kContextTable, r.windowsPath,
             name + " was left half written by a process that ended; open it exclusively to repair it.");
  }
  std::vector<UndoStep> steps;
  int held = -1;
  const FileCipher *cipher = t->dbf_->Cache().Cipher();
  bool claimed = UndoFile::Claim(r.linuxPath, t->header_.recordLength, cipher, steps, held);
  try {
    t->Repair(steps);
  } catch (...) {
    if (claimed) ::close(held);
    throw;
  }
  if (claimed) UndoFile::Discard(r.linuxPath, held);
  t.reset();
  return name + (claimed ? " was repaired: the transaction a process that ended left open was rolled back."
                         : " was repaired: a process that ended left it half written.");
}

void KoralTable::Repair(const std::vector<UndoStep> &steps) {
  BlockCache &cache = dbf_->Cache();
  marked_ = true;  // cleared below, once everything is written
  // Newest first, so that each record ends with its image from before the
  // transaction and the count with the one before the first append.
  uint32_t count = RecordCount();
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (step->count == 0) {
      if (step->record >= 1 && step->record <= count) cache.Write(RecordOffset(step->record), step->image.data(), step->image.size());
      continue;
    }
    uint32_t first = step->record, last = step->record + step->count - 1;
    if (first == 0 || first > count) continue;
    if (last >= count) {
      count = first - 1;
    } else {
      // Others appended after them: they stay as deleted records.
      for (uint32_t n = first; n <= last; ++n) cache.Write(RecordOffset(n), "*", 1);
    }
  }
  // Nothing past the count: a killed appender's records and bytes go.
  uint64_t end = RecordOffset(count + 1);
  if (cache.Size() > end + 1 || count != RecordCount()) {
    cache.Truncate(end);
    SetCount(count);
  }
  if (memo_) {
    // Values past the memo file's end that no record holds were written by
    // the killed process; a value a record does hold there (its record
    // reached the file, the memo header did not) moves the end past it.
    // A pointer that names no value leaves the file as it is.
    uint32_t end = memo_->NextBlock();
    bool known = end > 0;
    std::vector<uint8_t> record(header_.recordLength);
    for (uint32_t n = 1; n <= count && known; ++n) {
      ReadRecord(n, record.data());
      for (const DbfField &f : header_.fields) {
        uint32_t block = f.IsBlob() ? MemoPointer(f, record.data()) : 0;
        if (!block) continue;
        try {
          end = std::max(end, memo_->ValueEnd(block));
        } catch (const EngineError &) {
          known = false;
        }
      }
    }
    if (known) memo_->EndAt(end);
  }
  struct stat st {};
  if (header_.productionIndex && ::stat(ProductionIndexPath().c_str(), &st) == 0) {
    OpenProductionIndex();
    for (auto &index : indexes_) index->StartRepair();
    RebuildIndexes();
    for (auto &index : indexes_) index->FinishRepair();
  }
  Flush(true);
  SetBeingWritten(false);
  for (auto &index : indexes_) index->Flush(true);
  dbf_->Cache().Flush(true);
}

void KoralTable::RepairIndexIfLeft(KoralIndex &index) {
  const std::string &path = index.Storage()->Path();
  std::vector<uint8_t> record(header_.recordLength);
  auto rebuild = [&] {
    index.Rebuild(RecordCount(), [&](uint32_t n) {
      ReadRecord(n, record.data());
      return record.data();
    }, SortMemory());
  };
  // Each tag of a file found marked is rebuilt as it is added.
  if (rebuiltFiles_.count(path)) return rebuild();
  // Another tag of a file the family has open, or a file it marked and
  // opens again: the mark there is ours.
  for (auto &open : indexes_)
    if (open->Storage() == index.Storage()) return;
  if (markedPaths_.count(path)) return;
  IndexHold hold(*this, false, true);  // a shared writer marks only under the index lock
  uint8_t mark = 0;
  index.Storage()->Cache().Read(index.BeingWrittenByte(), &mark, 1);
  if (!mark) return;
  if (!exclusive_ || readOnly_) {
    std::string name = index.Definition().fileName;
    FailWith(kEngIndexOutOfDate, kContextIndex, name,
             name + " was left half written by a process that ended; open its table exclusively to rebuild it.");
  }
  index.StartRepair();
  rebuild();
  rebuiltFiles_.insert(path);
  repairNote_ += (repairNote_.empty() ? "" : " ") + index.Definition().fileName +
                 " was rebuilt: a process that ended left it half written.";
}

void KoralTable::ClearRebuiltMarks() {
  if (rebuiltFiles_.empty()) return;
  // Every tag rebuilt reaches the disk before its file's mark goes.
  uint8_t clear = 0;
  for (auto &index : indexes_)
    if (rebuiltFiles_.count(index->Storage()->Path())) index->FinishRepair();
  for (auto &index : indexes_)
    if (rebuiltFiles_.count(index->Storage()->Path())) index->Flush(true);
  for (auto &index : indexes_)
    if (rebuiltFiles_.count(index->Storage()->Path()))
      index->Storage()->Cache().WriteThrough(index->BeingWrittenByte(), &clear, 1, false);
  rebuiltFiles_.clear();
}

std::string KoralTable::TakeRepairNote() {
  ClearRebuiltMarks();
  return std::exchange(repairNote_, std::string());
}

// The table's side of local transactions: taking appended records back,
// and the memo values and locks a running transaction keeps until it ends.
// Everything here goes through the table's own write paths, so its indexes
// follow whatever a rollback changes.
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/lock_family.h"

void KoralTable::RemoveAppended(uint32_t first, uint32_t count, int waitMs) {
  RequireWritable();
  if (count == 0) return;
  if (!exclusive_) locks_->Hold(LockRegion::Append, true);
  try {
    uint32_t last = first + count - 1;
    if (last == RecordCount()) {
      IndexHold hold(*this, true);
      Changed();
      std::vector<uint8_t> record(header_.recordLength);
      KeyBlock keys(indexes_, 1);
      for (uint32_t n = last; n >= first; --n) {
        ReadRecord(n, record.data());
        for (size_t i = 0; i < indexes_.size(); ++i) {
          keys.Make(0, i, record.data(), n);
          indexes_[i]->Changed(n, keys.Key(0, i), nullptr);
        }
      }
      SetCount(first - 1);
      dbf_->Cache().Truncate(RecordOffset(first) + 1);
      Publish();
    } else {
      // Others appended after them: the records keep their numbers and
      // leave as deleted ones, under a record lock in shared use.
      std::vector<uint8_t> record(header_.recordLength);
      for (uint32_t n = first; n <= last; ++n) {
        ReadRecord(n, record.data());
        if (record[0] == '*') continue;
        record[0] = '*';
        bool transient = !exclusive_ && !locks_->TableLocked() && locks_->Records().count(n) == 0;
        if (transient) locks_->LockRecord(n, waitMs);
        try {
          WriteRecord(n, record.data());
        } catch (...) {
          if (transient) locks_->UnlockRecord(n);
          throw;
        }
        if (transient) locks_->UnlockRecord(n);
      }
    }
  } catch (...) {
    if (!exclusive_) locks_->Release(LockRegion::Append);
    throw;
  }
  if (!exclusive_) locks_->Release(LockRegion::Append);
}

void KoralTable::ReleaseMemo(uint32_t block) {
  if (changeLog_) return changeLog_->MemoReleased(*this, block);
  WithMemo([&](MemoFile &m) { m.Free(block); });
}

void KoralTable::UnlockRecord(uint32_t n) {
  if (!changeLog_) return locks_->UnlockRecord(n);
  if (!locks_->Records().count(n)) Fail(kEngNotLocked);
  changeLog_->LockReleased(*this, n);
}

void KoralTable::UnlockAllRecords() {
  if (!changeLog_) return locks_->UnlockAllRecords();
  for (uint32_t n : std::vector<uint32_t>(locks_->Records().begin(), locks_->Records().end()))
    changeLog_->LockReleased(*this, n);
}

void KoralTable::UnlockTable() {
  if (!changeLog_) return locks_->UnlockTable();
  if (!locks_->TableLocked()) Fail(kEngNotLocked);
  changeLog_->LockReleased(*this, 0);
}

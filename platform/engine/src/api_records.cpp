// Record operations on Koral table cursors: record buffers, field values,
// appends, inserts, modifications, deletion marks and bookmarks. A record
// buffer is the table's record as stored: the deletion byte, then the fields.
// Paradox cursors are handed to their driver.
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/paradox/paradox_checks.h"

namespace {

// Reads and changes records through a cursor handle, with the caller owning the record buffer.
// Field calls work on that buffer alone; append, insert, modify and delete carry it or its
// deletion mark to the table. Koral writes to an existing record go through UnderRecordLock, which
// borrows a lock when none is held, and a change that adds or moves records leaves the cursor on
// the affected one. A bookmark is a record number plus the table's incarnation, so one taken from
// another incarnation is recognised.
struct Bookmark {
  uint32_t record;
  uint32_t incarnation;
};

// The gate for Koral calls that change the table. Putting a field value does not pass through it,
// because that alters the caller's buffer and not the file.
TableCursor &Writable(ENGHandle cursor) {
  TableCursor &c = CursorOf(cursor);
  if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
  return c;
}

const DbfField &FieldOf(TableCursor &c, int16_t n, bool &logical) { return c.Field(n, &logical); }

// Frees the memo values a record no longer points at once it is written.
void ReleaseReplacedMemos(TableCursor &c, const uint8_t *before, const uint8_t *after) {
  if (!c.table->Memo()) return;
  for (const DbfField &f : c.table->Header().fields) {
    if (!f.IsBlob()) continue;
    uint32_t old = MemoPointer(f, before);
    // Pointer 0 means no memo. If a field held 12 and the new record still holds 12, the memo
    // stays; if it now holds 15 or 0, memo 12 is released.
    if (old != 0 && old != MemoPointer(f, after)) c.table->ReleaseMemo(old);
  }
}

// A record lock for one write when the family holds none on a shared table.
template <class F>
void UnderRecordLock(TableCursor &c, uint32_t record, F &&write) {
  LockFamily &locks = c.table->Locks();
  // A lock is borrowed when the table is shared, the family has no table lock and this record is
  // not among its locked ones. Locks the caller took earlier are therefore never dropped here.
  bool transient = !c.table->Exclusive() && !locks.TableLocked() && locks.Records().count(record) == 0;
  if (transient) locks.LockRecord(record, LockWaitMs());
  try {
    // The write carries the stored lock field over: it must be the file's,
    // not a cached copy another process has since changed.
    if (transient) c.table->RereadRecord(record);
    write();
  } catch (...) {
    // The borrowed lock must also go when the write throws, as the delete call does on an already
    // deleted record; otherwise the record would stay locked after a failed call.
    if (transient) locks.UnlockRecord(record);
    throw;
  }
  if (transient) c.table->UnlockRecord(record);
}

void Append(TableCursor &c, const uint8_t *records, size_t count) {
  if (!records) Fail(kEngNotApplicable, "A record buffer is required.");
  uint32_t first = c.table->Append(records, count);
  // The cursor ends on the last record added: three records starting at 101 leave it on 103.
  FollowRecord(c, first + uint32_t(count) - 1);
  c.blobs.clear();
}

}  // namespace

ENGINE_API ENGResult EngineInitialiseRecordBuffer(ENGHandle cursor, void *record) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor)) return ParadoxInitialiseRecord(ParadoxCursorOf(cursor), static_cast<uint8_t *>(record));
    TableCursor &c = CursorOf(cursor);
    // Spaces make the fields blank and also set the deletion byte to its not-deleted value.
    std::memset(record, ' ', c.table->Header().recordLength);
  });
}

ENGINE_API ENGResult EngineGetFieldValue(ENGHandle cursor, int16_t field, const void *record, void *dest,
                                         uint16_t *blank) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor))
      return ParadoxGetField(ParadoxCursorOf(cursor), field, static_cast<const uint8_t *>(record), dest, blank);
    TableCursor &c = CursorOf(cursor);
    bool logical = false;
    const DbfField &f = FieldOf(c, field, logical);
    const auto *r = static_cast<const uint8_t *>(record);
    if (blank) *blank = FieldBlank(f, r);
    // The field lookup sets logical, which decides whether the value is converted through the
    // language driver or handed over in its physical form.
    if (logical)
      GetLogical(f, r, c.table->Driver(), dest);
    else
      GetPhysical(f, r, dest);
  });
}

ENGINE_API ENGResult EnginePutFieldValue(ENGHandle cursor, int16_t field, void *record, const void *source) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor))
      return ParadoxPutField(ParadoxCursorOf(cursor), field, static_cast<uint8_t *>(record), source);
    TableCursor &c = CursorOf(cursor);
    bool logical = false;
    const DbfField &f = FieldOf(c, field, logical);
    // The lock field belongs to the engine: a write carries its stored value over, so callers may
    // not set it.
    if (f.PhysicalType() == kKoralLockInfo) FailWith(kEngFieldReadOnly, kContextField, f.name);
    auto *r = static_cast<uint8_t *>(record);
    if (logical)
      PutLogical(f, r, c.table->Driver(), source);
    else
      PutPhysical(f, r, source);
  });
}

ENGINE_API ENGResult EngineOrdinal224(ENGHandle cursor, int16_t field, const void *value, uint16_t *flag) {
  return Guarded([&] {
    // Koral tables carry no validity checks: every value passes them.
    if (IsParadoxCursor(cursor)) {
      ParadoxCheckValue(ParadoxCursorOf(cursor), field, value);
      // Reached only when the check has passed, since a failing value leaves by exception with the
      // flag untouched.
      if (flag) *flag = 0;
      return;
    }
    TableCursor &c = CursorOf(cursor);
    bool logical = false;
    // The lookup still matters for Koral: the field number is resolved and the lock field refused,
    // although the value itself is not examined.
    const DbfField &f = FieldOf(c, field, logical);
    if (f.PhysicalType() == kKoralLockInfo) FailWith(kEngFieldReadOnly, kContextField, f.name);
    if (flag) *flag = 0;
  });
}

ENGINE_API ENGResult EngineAppendRecord(ENGHandle cursor, const void *record) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxInsert(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(record));
    Append(Writable(cursor), static_cast<const uint8_t *>(record), 1);
  });
}

ENGINE_API ENGResult EngineInsertRecord(ENGHandle cursor, uint16_t lock, const void *record) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxInsert(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(record));
    TableCursor &c = Writable(cursor);
    Append(c, static_cast<const uint8_t *>(record), 1);
    if (!lock) return;
    // Depends on Append having moved the cursor, so c.record is the new record by now. The holder
    // is stamped after the lock is obtained.
    c.table->Locks().LockRecord(c.record, LockWaitMs());
    c.table->StampLockHolder(c.record);
  });
}

ENGINE_API ENGResult EngineOrdinal49(ENGHandle cursor, uint16_t count, const void *records) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) {
      ParadoxCursor &p = ParadoxCursorOf(cursor);
      if (count) Require(records);
      for (uint16_t i = 0; i < count; ++i)  // stops at the first failure; those before stay
        ParadoxInsert(p, static_cast<const uint8_t *>(records) + size_t(i) * p.table->Header().recordSize);
      return;
    }
    TableCursor &c = Writable(cursor);
    // A count of 0 changes nothing, but the cursor must still be writable.
    if (count) Append(c, static_cast<const uint8_t *>(records), count);
  });
}

ENGINE_API ENGResult EngineModifyRecord(ENGHandle cursor, const void *record, uint16_t releaseLock) {
  return Guarded([&] {
    Require(record);
    if (IsParadoxCursor(cursor)) return ParadoxModify(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(record));
    TableCursor &c = Writable(cursor);
    if (c.crack != TableCursor::Crack::On) Fail(kEngRecordGone);
    KoralTable &t = *c.table;
    const auto *after = static_cast<const uint8_t *>(record);
    UnderRecordLock(c, c.record, [&] {
      // The old image is read under the lock, so its memo pointers are the ones this write really
      // replaces.
      std::vector<uint8_t> before(t.Header().recordLength);
      t.ReadRecord(c.record, before.data());
      t.WriteRecord(c.record, after);
      // Must follow the write. Releasing first would leave the stored record pointing at freed
      // memos if the write failed.
      ReleaseReplacedMemos(c, before.data(), after);
    });
    FollowRecord(c, c.record);  // its key may have moved it in the order
    c.blobs.clear();
    // Drops a lock the caller held before the call; one borrowed for the write is already gone by
    // now.
    if (releaseLock && t.Locks().Records().count(c.record)) t.UnlockRecord(c.record);
  });
}

ENGINE_API ENGResult EngineDeleteRecord(ENGHandle cursor, void *record) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxDelete(ParadoxCursorOf(cursor), static_cast<uint8_t *>(record));
    TableCursor &c = Writable(cursor);
    if (c.crack != TableCursor::Crack::On) Fail(kEngRecordGone);
    KoralTable &t = *c.table;
    std::vector<uint8_t> now(t.Header().recordLength);
    UnderRecordLock(c, c.record, [&] {
      t.ReadRecord(c.record, now.data());
      if (record) {
        std::memcpy(record, now.data(), now.size());
        // Present is applied to the caller's copy alone, so the image written back below keeps its
        // stored form.
        t.Present(static_cast<uint8_t *>(record));
      }
      // Checked after the copy, so the caller receives the record even when it was already
      // deleted.
      if (now[0] == '*') Fail(kEngRecordGone, "The record is already deleted.");
      // Deletion changes just this byte. Fields and memos stay in place, which lets
      // EngineOrdinal830 restore the record by putting the space back.
      now[0] = '*';
      t.WriteRecord(c.record, now.data());
    });
  });
}

ENGINE_API ENGResult EngineOrdinal830(ENGHandle cursor) {
  return Guarded([&] {
    TableCursor &c = Writable(cursor);
    if (c.crack != TableCursor::Crack::On) Fail(kEngRecordGone);
    KoralTable &t = *c.table;
    std::vector<uint8_t> now(t.Header().recordLength);
    UnderRecordLock(c, c.record, [&] {
      t.ReadRecord(c.record, now.data());
      // Restoring a record that carries no deletion mark is an error, not a silent success.
      if (now[0] != '*') Fail(kEngNotApplicable, "The record is not deleted.");
      now[0] = ' ';
      t.WriteRecord(c.record, now.data());
    });
  });
}

ENGINE_API ENGResult EngineOrdinal831(ENGHandle cursor, const void *record) {
  return Guarded([&] {
    Require(record);
    TableCursor &c = Writable(cursor);
    if (!c.table->Exclusive()) Fail(kEngNotApplicable, "Inserting at a position needs exclusive use.");
    // In a table of 10 records, a cursor on record 4 inserts at 4, one before the first at 1, and
    // one past the end at 11.
    uint32_t at = c.crack == TableCursor::Crack::On ? c.record
                  : c.crack == TableCursor::Crack::BeforeFirst ? 1
                                                               : c.table->RecordCount() + 1;
    c.table->InsertAt(at, static_cast<const uint8_t *>(record));
    c.crack = TableCursor::Crack::On;
    c.record = at;
    c.blobs.clear();
  });
}

ENGINE_API ENGResult EngineGetBookmark(ENGHandle cursor, void *bookmark) {
  return Guarded([&] {
    Require(bookmark);
    if (IsParadoxCursor(cursor)) return ParadoxGetBookmark(ParadoxCursorOf(cursor), static_cast<uint8_t *>(bookmark));
    TableCursor &c = CursorOf(cursor);
    if (c.crack == TableCursor::Crack::BeforeFirst) Fail(kEngBeginOfCursor);
    if (c.crack == TableCursor::Crack::AfterLast) Fail(kEngEndOfCursor);
    // Needs a current record, since the two cracks have no record number to save. The caller's
    // buffer must hold the 8 bytes of this struct.
    Bookmark b{c.record, c.table->Incarnation()};
    std::memcpy(bookmark, &b, sizeof b);
  });
}

ENGINE_API ENGResult EngineGoBookmark(ENGHandle cursor, const void *bookmark) {
  return Guarded([&] {
    Require(bookmark);
    if (IsParadoxCursor(cursor))
      return ParadoxGoBookmark(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(bookmark));
    TableCursor &c = CursorOf(cursor);
    Bookmark b;
    std::memcpy(&b, bookmark, sizeof b);
    // The incarnation rejects bookmarks from another state of the table; the range check keeps the
    // number between 1 and the present record count.
    if (b.incarnation != c.table->Incarnation() || b.record == 0 || b.record > c.table->RecordCount())
      Fail(kEngNoEqualKey, "The bookmark does not belong to this table.");
    PositionOn(c, b.record);
  });
}

ENGINE_API ENGResult EngineCompareBookmarks(ENGHandle cursor, const void *first, const void *second, int16_t *result) {
  return Guarded([&] {
    Require(first);
    Require(second);
    Require(result);
    if (IsParadoxCursor(cursor)) {
      *result = ParadoxCompareBookmarks(ParadoxCursorOf(cursor), static_cast<const uint8_t *>(first),
                                        static_cast<const uint8_t *>(second));
      return;
    }
    TableCursor &c = CursorOf(cursor);
    Bookmark a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    // Result 2 means the two cannot be compared. Otherwise the order is by record number, not by
    // index: records 5 and 9 give -1.
    if (a.incarnation != c.table->Incarnation() || b.incarnation != c.table->Incarnation())
      *result = 2;
    else
      *result = int16_t(a.record < b.record ? -1 : a.record > b.record ? 1 : 0);
  });
}

// Record and table locks of a cursor's lock family (the cursor and its
// clones) through the public operations: table locks and their release,
// record-lock release, the current record's lock status and the list of
// the family's locks. Conflicts are retried for the session's wait.
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/lock_field.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/lock_family.h"

ENGINE_API ENGResult EngineAcquireTableLock(ENGHandle cursor, uint16_t write) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    KoralTable &t = *c.table;
    t.Locks().LockTable(write != 0, LockWaitMs());
    // Nobody else writes records now: what is cached may be older than the file.
    if (!t.Exclusive()) t.Refresh();
    t.StampLockHolder(1);
  });
}

ENGINE_API ENGResult EngineReleaseTableLock(ENGHandle cursor, uint16_t, uint16_t) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    if (!c.table->Locks().TableLocked()) Fail(kEngNotLocked);
    // Everything written under the lock reaches the file before others may lock.
    c.table->Flush(false);
    c.table->UnlockTable();
  });
}

ENGINE_API ENGResult EngineReleaseRecordLock(ENGHandle cursor, uint16_t all) {
  return Guarded([&] {
    TableCursor &c = CursorOf(cursor);
    LockFamily &locks = c.table->Locks();
    c.table->Flush(false);
    if (all) {
      if (locks.Records().empty()) Fail(kEngNotLocked);
      c.table->UnlockAllRecords();
      return;
    }
    if (c.crack != TableCursor::Crack::On) Fail(kEngNotLocked);
    c.table->UnlockRecord(c.record);
  });
}

ENGINE_API ENGResult EngineGetLockStatus(ENGHandle cursor, uint16_t *status) {
  return Guarded([&] {
    Require(status);
    TableCursor &c = CursorOf(cursor);
    LockFamily &locks = c.table->Locks();
    if (c.crack != TableCursor::Crack::On)
      *status = 0;
    else if (locks.TableLocked())
      *status = 1;
    else
      *status = uint16_t(locks.RecordStatus(c.record));
  });
}

ENGINE_API ENGResult EngineOpenLockListCursor(ENGHandle cursor, uint16_t, uint16_t, ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    TableCursor &c = CursorOf(cursor);
    LockFamily &locks = c.table->Locks();
    std::string user = LockHolderName();
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineLockListRecord);
      auto add = [&](uint32_t record, uint16_t kind) {
        EngineLockListRecord r{};
        r.recordNumber = record;
        r.kind = kind;
        CopyText(r.user, user, sizeof r.user);
        l.Append(r);
      };
      if (locks.TableLocked()) add(0, 2);
      for (uint32_t record : locks.Records()) add(record, 1);
    });
  });
}

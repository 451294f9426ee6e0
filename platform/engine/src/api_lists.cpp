// The cursor operations that list cursors and table cursors share: each
// entry serves a table cursor through the table code and a list cursor
// here. A lock request on a list cursor is refused, as a list holds no
// table records to lock.
#include <cstring>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

namespace {

bool IsTable(ENGHandle cursor) {
  CurrentSession();
  return Engine().handles.Holds(cursor, HandleKind::TableCursor);
}

ListCursor &List(ENGHandle cursor) {
  CurrentSession();
  return Engine().handles.As<ListCursor>(cursor);
}

// Moves one record forward or back and copies it out.
void Fetch(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties, int step) {
  ListCursor &l = List(cursor);
  if (lock) Fail(kEngNotApplicable, "A list cursor cannot lock records.");
  long n = long(l.records.size());
  long next = l.position + step;
  if (next < 0) {
    l.position = -1;
    Fail(kEngBeginOfCursor);
  }
  if (next >= n) {
    l.position = n;
    Fail(kEngEndOfCursor);
  }
  l.position = next;
  if (record) std::memcpy(record, l.records[next].data(), l.recordSize);
  if (properties) *properties = EngineRecordProperties{uint32_t(next + 1), uint32_t(next + 1), 0, {0, 0}, 0};
}

}  // namespace

ENGINE_API ENGResult EngineCloseHandle(ENGHandle *handle) {
  return Guarded([&] {
    Require(handle);
    if (IsParadoxCursor(*handle)) {
      ParadoxCloseCursor(*handle);
      *handle = 0;
      return;
    }
    if (IsTable(*handle)) {
      CloseTableCursor(*handle);
      *handle = 0;
      return;
    }
    List(*handle);
    Engine().handles.Remove(*handle);
    *handle = 0;
  });
}

ENGINE_API ENGResult EngineMoveCursorBeginning(ENGHandle cursor) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxMoveTo(ParadoxCursorOf(cursor), false);
    if (IsTable(cursor)) {
      CursorOf(cursor).crack = TableCursor::Crack::BeforeFirst;
      return;
    }
    List(cursor).position = -1;
  });
}

ENGINE_API ENGResult EngineMoveCursorEnd(ENGHandle cursor) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxMoveTo(ParadoxCursorOf(cursor), true);
    if (IsTable(cursor)) {
      CursorOf(cursor).crack = TableCursor::Crack::AfterLast;
      return;
    }
    ListCursor &l = List(cursor);
    l.position = long(l.records.size());
  });
}

ENGINE_API ENGResult EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record,
                                           EngineRecordProperties *properties) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxFetch(ParadoxCursorOf(cursor), 1, record, properties);
    if (IsTable(cursor)) return FetchRelative(CursorOf(cursor), 1, lock, record, properties);
    Fetch(cursor, lock, record, properties, 1);
  });
}

ENGINE_API ENGResult EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record,
                                            EngineRecordProperties *properties) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxFetch(ParadoxCursorOf(cursor), -1, record, properties);
    if (IsTable(cursor)) return FetchRelative(CursorOf(cursor), -1, lock, record, properties);
    Fetch(cursor, lock, record, properties, -1);
  });
}

ENGINE_API ENGResult EngineGetRecordCount(ENGHandle cursor, uint32_t *count) {
  return Guarded([&] {
    Require(count);
    *count = IsParadoxCursor(cursor) ? ParadoxCursorOf(cursor).table->RecordCount()
             : IsTable(cursor)       ? CursorOf(cursor).table->RecordCount()
                                     : uint32_t(List(cursor).records.size());
  });
}

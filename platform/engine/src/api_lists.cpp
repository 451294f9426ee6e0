// The cursor operations as list cursors answer them. List cursors are the
// only cursors the engine opens so far; a lock request on one is refused,
// as a list holds no table records to lock.
#include <cstring>

#include "platform/engine/src/engine_state.h"

namespace {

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
    List(*handle);
    Engine().handles.Remove(*handle);
    *handle = 0;
  });
}

ENGINE_API ENGResult EngineMoveCursorBeginning(ENGHandle cursor) {
  return Guarded([&] { List(cursor).position = -1; });
}

ENGINE_API ENGResult EngineMoveCursorEnd(ENGHandle cursor) {
  return Guarded([&] {
    ListCursor &l = List(cursor);
    l.position = long(l.records.size());
  });
}

ENGINE_API ENGResult EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record,
                                           EngineRecordProperties *properties) {
  return Guarded([&] { Fetch(cursor, lock, record, properties, 1); });
}

ENGINE_API ENGResult EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record,
                                            EngineRecordProperties *properties) {
  return Guarded([&] { Fetch(cursor, lock, record, properties, -1); });
}

ENGINE_API ENGResult EngineGetRecordCount(ENGHandle cursor, uint32_t *count) {
  return Guarded([&] {
    Require(count);
    *count = uint32_t(List(cursor).records.size());
  });
}

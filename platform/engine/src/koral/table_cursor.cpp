// Positions, moves and properties of table cursors. A move skips records
// that are deleted while deleted records are hidden; a failed move leaves
// the cursor on the crack at that end.
#include "platform/engine/src/koral/table_cursor.h"

#include <cstring>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/lock_family.h"

TableCursor::~TableCursor() {
  if (languageDriver) EngineCloseLanguageDriver(&languageDriver);
}

void TableCursor::PresentAll() {
  fieldMap = false;
  fields.clear();
  for (size_t i = 0; i < table->Header().fields.size(); ++i)
    if (!table->FieldHidden(i)) fields.push_back({int(i), translationMode == 2});
}

const DbfField &TableCursor::Field(int n, bool *logical) const {
  const auto &all = table->Header().fields;
  if (n < 0 && size_t(-n) <= all.size() && !table->FieldHidden(size_t(-n - 1))) {
    if (logical) *logical = translationMode == 2;
    return all[size_t(-n - 1)];
  }
  if (n < 1 || size_t(n) > fields.size())
    FailWith(kEngBadField, kContextField, std::to_string(n), "No field " + std::to_string(n) + ".");
  if (logical) *logical = fields[size_t(n - 1)].logical;
  return all[size_t(fields[size_t(n - 1)].base)];
}

TableCursor &CursorOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<TableCursor>(handle);
}

namespace {

bool Visible(TableCursor &c, const uint8_t *record) { return c.showDeleted || record[0] != '*'; }

void Report(TableCursor &c, const std::vector<uint8_t> &record, void *out, EngineRecordProperties *properties) {
  if (out) {
    std::memcpy(out, record.data(), record.size());
    c.table->Present(static_cast<uint8_t *>(out));
  }
  if (properties) {
    bool locked = c.table->Locks().Records().count(c.record) != 0 || c.table->Locks().TableLocked();
    *properties = EngineRecordProperties{c.record, c.record, uint16_t(locked), {0, 0}, uint16_t(record[0] == '*')};
  }
}

// A record lock asked with a fetch (held by the cursor's family): the
// record is read afresh after the lock is granted and its lock field names
// the new holder. False when the family held the lock already.
bool LockIfAsked(TableCursor &c, uint16_t lock, uint32_t record) {
  if (!lock) return true;
  try {
    c.table->Locks().LockRecord(record, LockWaitMs());
  } catch (const EngineError &e) {
    if (e.code == kEngAlreadyLocked) return false;
    throw;
  }
  c.table->RereadRecord(record);
  c.table->StampLockHolder(record);
  return true;
}

}  // namespace

namespace {

// One step in natural order (record numbers); false past either end.
bool NaturalStep(TableCursor &c, long step) {
  uint32_t count = c.table->RecordCount();
  int64_t at = c.crack == TableCursor::Crack::BeforeFirst ? 0
               : c.crack == TableCursor::Crack::AfterLast ? int64_t(count) + 1
                                                          : int64_t(c.record);
  at += step;
  if (at < 1 || at > int64_t(count)) return false;
  c.crack = TableCursor::Crack::On;
  c.record = uint32_t(at);
  return true;
}

}  // namespace

void FetchRelative(TableCursor &c, long n, uint16_t lock, void *out, EngineRecordProperties *properties) {
  if (n == 0) return FetchCurrent(c, lock, out, properties);
  if (n < 0 && c.unidirectional) Fail(kEngNotApplicable, "The cursor moves forward only.");
  DropClosedOrder(c);
  KoralTable &t = *c.table;
  std::vector<uint8_t> record(t.Header().recordLength);
  long step = n > 0 ? 1 : -1;
  long left = n > 0 ? n : -n;
  while (left > 0) {
    if (!(c.order ? OrderedStep(c, step) : NaturalStep(c, step))) {
      c.crack = step > 0 ? TableCursor::Crack::AfterLast : TableCursor::Crack::BeforeFirst;
      Fail(step > 0 ? kEngEndOfCursor : kEngBeginOfCursor);
    }
    t.ReadRecord(c.record, record.data());
    if (Visible(c, record.data())) --left;
  }
  bool fresh = LockIfAsked(c, lock, c.record);
  if (lock) t.ReadRecord(c.record, record.data());
  Report(c, record, out, properties);
  // The caller counts this as success; the buffer holds the record all the same.
  if (!fresh) Fail(kEngAlreadyLocked);
}

void FetchCurrent(TableCursor &c, uint16_t lock, void *out, EngineRecordProperties *properties) {
  if (c.crack == TableCursor::Crack::BeforeFirst) Fail(kEngBeginOfCursor);
  if (c.crack == TableCursor::Crack::AfterLast) Fail(kEngEndOfCursor);
  if (c.crack == TableCursor::Crack::Between) Fail(kEngRecordGone, "The cursor is before a record, not on one.");
  bool fresh = LockIfAsked(c, lock, c.record);
  std::vector<uint8_t> record(c.table->Header().recordLength);
  c.table->ReadRecord(c.record, record.data());
  if (!Visible(c, record.data())) Fail(kEngRecordGone);
  Report(c, record, out, properties);
  if (!fresh) Fail(kEngAlreadyLocked);
}

void PositionOn(TableCursor &c, uint32_t n) {
  if (n == 0) Fail(kEngBeginOfCursor);
  if (n > c.table->RecordCount()) Fail(kEngEndOfCursor);
  std::vector<uint8_t> record(c.table->Header().recordLength);
  c.table->ReadRecord(n, record.data());
  if (!Visible(c, record.data())) Fail(kEngRecordGone);
  FollowRecord(c, n);
}

uint32_t VisibleCount(TableCursor &c) {
  if (c.order && c.range.active) {
    // The entries of the range, counted by a walk on a copy of the cursor's state.
    TableCursor::Crack crack = c.crack;
    uint32_t at = c.record;
    std::vector<uint8_t> key = c.entryKey;
    c.crack = TableCursor::Crack::BeforeFirst;
    uint32_t visible = 0;
    std::vector<uint8_t> record(c.table->Header().recordLength);
    while (OrderedStep(c, 1)) {
      c.table->ReadRecord(c.record, record.data());
      visible += Visible(c, record.data());
    }
    c.crack = crack, c.record = at, c.entryKey = key, c.positionVersion = UINT64_MAX;
    return visible;
  }
  uint32_t count = c.table->RecordCount();
  if (c.showDeleted) return count;
  uint8_t mark = 0;
  uint32_t visible = 0;
  std::vector<uint8_t> record(c.table->Header().recordLength);
  for (uint32_t n = 1; n <= count; ++n) {
    c.table->ReadRecord(n, record.data());
    mark = record[0];
    visible += mark != '*';
  }
  return visible;
}

void GetCursorProperty(TableCursor &c, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  switch (id) {
    case kPropCursorFileName: return PutText(c.table->WindowsPath(), buffer, size, length);
    case kPropCursorTranslationMode:
      if (size < sizeof(uint32_t)) Fail(kEngBufferTooSmall);
      std::memcpy(buffer, &c.translationMode, sizeof c.translationMode);
      if (length) *length = sizeof c.translationMode;
      return;
    case kPropCursorDeletedVisible: return PutWord(c.showDeleted, buffer, size, length);
    case kPropCursorLastUpdate: {
      // The decoded year is the header's years-since-1900 byte: callers add 1900.
      int year, month, day;
      c.table->LastUpdate(year, month, day);
      int32_t date = 0;
      if (!EncodeDate(month, day, year, date)) EncodeDate(1, 1, 0, date);
      double stamp = double(date) * kMsPerDay;
      if (size < sizeof stamp) Fail(kEngBufferTooSmall);
      std::memcpy(buffer, &stamp, sizeof stamp);
      if (length) *length = sizeof stamp;
      return;
    }
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

void SetCursorProperty(TableCursor &c, uint32_t id, uintptr_t value) {
  switch (id) {
    case kPropCursorTranslationMode:
      if (value != 0 && value != 2) Fail(kEngNotApplicable, "The translation mode is 0 or 2.");
      c.translationMode = uint32_t(value);
      if (!c.fieldMap) c.PresentAll();
      return;
    case kPropCursorDeletedVisible: c.showDeleted = value != 0; return;
    case kPropCursorPackInPlace:
      if (value != 1) Fail(kEngNotApplicable, "Set the pack property to 1 to pack the table.");
      if (c.readOnly) Fail(kEngTableReadOnly, "The cursor is read-only.");
      c.table->Pack();
      c.crack = TableCursor::Crack::BeforeFirst;
      c.positionVersion = UINT64_MAX;
      return;
    case kPropCursorFileName:
    case kPropCursorLastUpdate: Fail(kEngReadOnlyProperty);
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

void CloseTableCursor(ENGHandle handle) {
  TableCursor &c = CursorOf(handle);
  c.blobs.clear();
  // Record locks go with the last cursor of the family (the table object),
  // and what it changed reaches the disk (FSYNC=close).
  if (c.table.use_count() == 1) {
    c.table->UnlockAllRecords();
    c.table->Flush(c.table->Modified());
  }
  Engine().handles.Remove(handle);
}

// Routes of the cursor operations: row cursors (SQL tables, answers, live
// answers) are served by the SQL layer, every other cursor by the table
// code as before.
#include "platform/engine/src/sql/cursor_routes.h"

#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/ordinals.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/row_cursor.h"
#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/sql/statement.h"

namespace {

// Puts one function in front of each cursor operation that tests the kind of handle and picks the
// code to serve it. Row cursors go through OnRow to the matching Row function, while other handles
// pass with their arguments unchanged to the Engine function. Opening a table is decided by the
// database instead, and properties also by statement and database handles, which are tested before
// row cursors. RouteSqlCursorOperations puts these functions into the export table by ordinal, so
// it must have run before calls by ordinal can reach them.
bool Row(ENGHandle h) { return IsRowCursor(h); }

// The cursor is looked up inside Guarded, so a failure in the lookup or in the body comes back as
// a result code. The bodies can therefore use Require and Fail freely.
template <class F>
ENGResult OnRow(ENGHandle h, F &&body) {
  return Guarded([&] { body(RowCursorOf(h)); });
}

ENGResult OpenTable(ENGHandle database, const char *table, const char *driverType, const char *indexName,
                    const char *tagName, uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                    uint32_t translationMode, uint16_t unidirectional, const void *optional, ENGHandle *cursor) {
  // Holds comes first so that As is used only on a handle known to be a database. Any other handle
  // counts as not being a server and goes to EngineOpenTableCursor, which gives the answer for it.
  bool server = Engine().handles.Holds(database, HandleKind::Database) &&
                Engine().handles.As<Database>(database).server;
  if (!server)
    return EngineOpenTableCursor(database, table, driverType, indexName, tagName, indexSelector, openMode, shareMode,
                                 translationMode, unidirectional, optional, cursor);
  return Guarded([&] {
    // Checked before the table is opened, so a missing result pointer costs no work on the server.
    Require(cursor);
    // Of the arguments, only the table name and whether openMode is 1 matter for a server table.
    // The index, share mode, translation and direction arguments are not used on this route.
    std::unique_ptr<RowCursor> c = ServerOf(database).OpenTable(TextArgument(table), openMode == 1);
    // The owner is set while c still holds the cursor; the next step moves it into the handle
    // table and leaves c empty.
    c->owner = Engine().currentSession;
    *cursor = Engine().handles.Add(std::move(c));
  });
}

ENGResult Close(ENGHandle *h) {
  // The null test must come before the handle is read. A null pointer goes on to
  // EngineCloseHandle, like a handle of another kind.
  if (!h || !Row(*h)) return EngineCloseHandle(h);
  return Guarded([&] {
    // The caller's handle is cleared only after the removal succeeded, so after a failure it still
    // has its value.
    RemoveSqlHandle(*h);
    *h = 0;
  });
}

ENGResult Properties(ENGHandle h, EngineCursorProperties *p) {
  if (!Row(h)) return EngineGetCursorProperties(h, p);
  return OnRow(h, [&](RowCursor &c) {
    // The reference passed on is made from p, so a null pointer has to be turned away before this.
    Require(p);
    RowProperties(c, *p);
  });
}

ENGResult Descriptors(ENGHandle h, EngineFieldDescriptor *d) {
  if (!Row(h)) return EngineGetFieldDescriptors(h, d);
  return OnRow(h, [&](RowCursor &c) { RowDescriptors(c, d); });
}

// BLOB fields of row cursors keep their values out of the record (row_blobs.cpp).
ENGResult CursorRoutesOpenBlob(ENGHandle h, const void *r, uint16_t field, uint16_t mode) {
  if (!Row(h)) return EngineOpenBLOBField(h, r, field, mode);
  return OnRow(h, [&](RowCursor &c) {
    // The record must be given but is not passed on, because the value is found by cursor and
    // field alone. Only mode 1 is told apart; other modes are treated alike.
    Require(r);
    RowOpenBlob(c, field, mode == 1);
  });
}

ENGResult CursorRoutesBlobSize(ENGHandle h, const void *r, uint16_t field, uint32_t *size) {
  if (!Row(h)) return EngineGetBLOBSize(h, r, field, size);
  return OnRow(h, [&](RowCursor &c) {
    // Only the result pointer is required here; the record is not looked at.
    Require(size);
    *size = RowBlobSize(c, field);
  });
}

ENGResult CursorRoutesReadBlob(ENGHandle h, const void *r, uint16_t field, uint32_t offset, uint32_t count, void *buffer,
                   uint32_t *read) {
  if (!Row(h)) return EngineReadBLOBBytes(h, r, field, offset, count, buffer, read);
  // Unlike opening, writing and truncating, reading does not ask for a record on a row cursor.
  return OnRow(h, [&](RowCursor &c) { RowReadBlob(c, field, offset, count, buffer, read); });
}

ENGResult CursorRoutesWriteBlob(ENGHandle h, void *r, uint16_t field, uint32_t offset, uint32_t count, const void *data) {
  if (!Row(h)) return EngineWriteBLOBBytes(h, r, field, offset, count, data);
  return OnRow(h, [&](RowCursor &c) {
    // The record is required as for opening, though the bytes go to the value the cursor keeps and
    // not into the record.
    Require(r);
    RowWriteBlob(c, field, offset, count, data);
  });
}

ENGResult CursorRoutesTruncateBlob(ENGHandle h, void *r, uint16_t field, uint32_t length) {
  if (!Row(h)) return EngineTruncateBLOB(h, r, field, length);
  return OnRow(h, [&](RowCursor &c) {
    Require(r);
    RowTruncateBlob(c, field, length);
  });
}

ENGResult CursorRoutesFreeBlob(ENGHandle h, const void *r, uint16_t field) {
  if (!Row(h)) return EngineFreeBLOBField(h, r, field);
  return OnRow(h, [&](RowCursor &c) { RowFreeBlob(c, field); });
}

ENGResult CursorRoutesBeginning(ENGHandle h) {
  if (!Row(h)) return EngineMoveCursorBeginning(h);
  // The flag picks the end: false is before the first row, true past the last.
  return OnRow(h, [&](RowCursor &c) { RowMoveTo(c, false); });
}

ENGResult CursorRoutesEnd(ENGHandle h) {
  if (!Row(h)) return EngineMoveCursorEnd(h);
  return OnRow(h, [&](RowCursor &c) { RowMoveTo(c, true); });
}

// Record locks are not kept on SQL rows: an update checks the values read
// instead (the cursor's update mode), so a locking fetch is a plain one.
ENGResult Next(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!Row(h)) return EngineFetchNextRecord(h, lock, r, p);
  // Next, prior and relative moves share RowFetch and differ only in the signed distance: 1 here,
  // -1 for prior and the caller's own number for relative.
  return OnRow(h, [&](RowCursor &c) { RowFetch(c, 1, r, p); });
}

ENGResult Prior(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!Row(h)) return EngineFetchPriorRecord(h, lock, r, p);
  return OnRow(h, [&](RowCursor &c) { RowFetch(c, -1, r, p); });
}

ENGResult CursorRoutesCurrent(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!Row(h)) return EngineFetchCurrentRecord(h, lock, r, p);
  // Goes to a function of its own, as the position is not to change.
  return OnRow(h, [&](RowCursor &c) { RowFetchCurrent(c, r, p); });
}

// A lock the locking fetch never took is not held: releasing it says so, as
// releasing any record that holds no lock does.
ENGResult ReleaseRecordLock(ENGHandle h, uint16_t all) {
  if (!Row(h)) return EngineReleaseRecordLock(h, all);
  return OnRow(h, [&](RowCursor &) { Fail(kEngNotLocked); });
}

ENGResult CursorRoutesRelative(ENGHandle h, int32_t n, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!Row(h)) return EngineFetchRecordAtRelativeDistance(h, n, lock, r, p);
  // The distance is passed on as it is, so 0 and negative values are left for RowFetch to deal
  // with.
  return OnRow(h, [&](RowCursor &c) { RowFetch(c, n, r, p); });
}

ENGResult CursorRoutesCount(ENGHandle h, uint32_t *n) {
  if (!Row(h)) return EngineGetRecordCount(h, n);
  return OnRow(h, [&](RowCursor &c) {
    // The count is the number of rows the cursor object holds, so no query is sent to the server
    // for it.
    Require(n);
    *n = uint32_t(c.rows.size());
  });
}

ENGResult CursorRoutesVisibleCount(ENGHandle h, uint32_t *n) {
  if (!Row(h)) return EngineGetRecordCount883(h, n);
  // Row cursors have one count, so the visible count is the same number.
  return CursorRoutesCount(h, n);
}

ENGResult Initialise(ENGHandle h, void *r) {
  if (!Row(h)) return EngineInitialiseRecordBuffer(h, r);
  return OnRow(h, [&](RowCursor &c) { RowInitialise(c, r); });
}

ENGResult GetField(ENGHandle h, int16_t f, const void *r, void *dest, uint16_t *blank) {
  if (!Row(h)) return EngineGetFieldValue(h, f, r, dest, blank);
  return OnRow(h, [&](RowCursor &c) { RowGetField(c, f, r, dest, blank); });
}

ENGResult PutField(ENGHandle h, int16_t f, void *r, const void *source) {
  if (!Row(h)) return EnginePutFieldValue(h, f, r, source);
  return OnRow(h, [&](RowCursor &c) { RowPutField(c, f, r, source); });
}

ENGResult CursorRoutesCheckField(ENGHandle h, int16_t f, const void *value, uint16_t *flag) {
  if (!Row(h)) return EngineOrdinal224(h, f, value, flag);
  return OnRow(h, [&](RowCursor &c) {
    // The check comes first, so the flag is set to 0 only for a field that passed. The value
    // itself is not examined, and the flag may be null.
    RowCheckField(c, f);
    if (flag) *flag = 0;
  });
}

ENGResult CursorRoutesAppend(ENGHandle h, const void *r) {
  if (!Row(h)) return EngineAppendRecord(h, r);
  return OnRow(h, [&](RowCursor &c) { RowAppend(c, r); });
}

ENGResult CursorRoutesInsert(ENGHandle h, uint16_t lock, const void *r) {
  if (!Row(h)) return EngineInsertRecord(h, lock, r);
  // Rows have no insert position here, so inserting is the same as appending and the lock is not
  // used.
  return OnRow(h, [&](RowCursor &c) { RowAppend(c, r); });
}

ENGResult CursorRoutesModify(ENGHandle h, const void *r, uint16_t release) {
  if (!Row(h)) return EngineModifyRecord(h, r, release);
  // The release argument has no effect, since no record lock is held on a row cursor.
  return OnRow(h, [&](RowCursor &c) { RowModify(c, r); });
}

ENGResult CursorRoutesDelete(ENGHandle h, void *r) {
  if (!Row(h)) return EngineDeleteRecord(h, r);
  return OnRow(h, [&](RowCursor &c) { RowDelete(c, r); });
}

ENGResult CursorRoutesGetBookmark(ENGHandle h, void *b) {
  if (!Row(h)) return EngineGetBookmark(h, b);
  return OnRow(h, [&](RowCursor &c) { RowGetBookmark(c, b); });
}

ENGResult CursorRoutesGoBookmark(ENGHandle h, const void *b) {
  if (!Row(h)) return EngineGoBookmark(h, b);
  return OnRow(h, [&](RowCursor &c) { RowGoBookmark(c, b); });
}

// The properties only server databases have; the others are the database's own.
bool ServerProperty(ENGHandle h, uint32_t id) {
  // As in OpenTable, the kind of handle is tested before it is read as a database, so this can be
  // called with any handle.
  bool server = Engine().handles.Holds(h, HandleKind::Database) && Engine().handles.As<Database>(h).server;
  return server && (id == kPropDatabaseDefaultIsolation || id == kPropDatabaseNativeHandle ||
                    id == kPropDatabaseServerVersion || id == kPropDatabaseTraceFlags || id == kPropDatabaseSchema);
}

ENGResult GetServerProperty(ENGHandle h, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  return Guarded([&] {
    Require(buffer);
    // The caller must have let the handle through ServerProperty, which makes sure it is a
    // database with a server.
    ServerDriver &server = ServerOf(h);
    auto putLong = [&](uint32_t value) {
      // The size is tested before the copy, so a buffer that is too small is left untouched. The
      // length is optional and is set only once the value is written.
      if (size < 4) Fail(kEngBufferTooSmall);
      std::memcpy(buffer, &value, 4);
      if (length) *length = 4;
    };
    // There is no default case because ServerProperty admits just these five. An identifier added
    // there needs a case here too, or the call would succeed with nothing written.
    switch (id) {
      case kPropDatabaseDefaultIsolation: return putLong(1);  // read committed
      case kPropDatabaseNativeHandle: return putLong(server.NativeHandle());
      case kPropDatabaseServerVersion: return PutWord(server.Version(), buffer, size, length);
      case kPropDatabaseTraceFlags: return PutWord(server.traceFlags, buffer, size, length);
      case kPropDatabaseSchema: return PutText(server.Schema(), buffer, size, length);
    }
  });
}

constexpr uint16_t kOriginName = 32;  // 0x6009B's buffer: the field's name, then its table's

ENGResult GetStatementProperty(ENGHandle h, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  // This lookup is outside Guarded, so GetProperty must first have checked that the handle is a
  // statement and that the buffer is not null.
  Statement &s = Engine().handles.As<Statement>(h);
  switch (id) {
    case kPropStatementLanguageDriver: {
      // Texts of a statement are in its database's character set.
      char driver[32] = "";
      // EngineOrdinal871 returns a result code of its own, so any result other than 0 is handed
      // back directly, outside Guarded.
      if (ENGResult r = EngineOrdinal871(s.database, driver)) return r;
      return Guarded([&] { PutText(driver, buffer, size, length); });
    }
    case kPropStatementFieldOrigin:
      return Guarded([&] {
        // At least one byte must be left after the name, which also keeps the subtraction below
        // from wrapping. A size of 33 leaves 1 byte for the table's name, and a size of 32 is
        // refused.
        if (size <= kOriginName) Fail(kEngBufferTooSmall);
        auto *bytes = static_cast<char *>(buffer);
        // The buffer is input and output at once. strnlen stops at 32 bytes, so a name that fills
        // its whole part needs no closing zero.
        std::string origin = FieldOrigin(s, std::string(bytes, strnlen(bytes, kOriginName)));
        PutText(origin, bytes + kOriginName, uint16_t(size - kOriginName), length);
      });
    case kPropStatementAnswerMode: return Guarded([&] { PutWord(uint16_t(s.answerMode), buffer, size, length); });
  }
  // Reached only by identifiers without a case, as each case above returns.
  return Guarded([] { Fail(kEngNotApplicable, "Unknown property for this handle."); });
}

ENGResult GetProperty(ENGHandle h, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  // The order matters: server databases and statements are not row cursors, so without these tests
  // first they would fall through to EngineGetProperty. The other properties of a server database
  // still go there on purpose.
  if (ServerProperty(h, id)) return GetServerProperty(h, id, buffer, size, length);
  if (Engine().handles.Holds(h, HandleKind::Statement)) {
    // Require is called with null just to give the same error as a missing argument elsewhere.
    if (!buffer) return Guarded([] { Require(nullptr); });
    return GetStatementProperty(h, id, buffer, size, length);
  }
  if (!Row(h)) return EngineGetProperty(h, id, buffer, size, length);
  return OnRow(h, [&](RowCursor &c) {
    Require(buffer);
    RowGetProperty(c, id, buffer, size, length);
  });
}

ENGResult SetProperty(ENGHandle h, uint32_t id, uintptr_t value) {
  if (Engine().handles.Holds(h, HandleKind::Statement)) {
    return Guarded([&] {
      Statement &s = Engine().handles.As<Statement>(h);
      switch (id) {
        // The value arrives as a pointer-sized integer and is cut to 32 bits. The switches below
        // treat any value other than 0 as on.
        case kPropStatementAnswerMode: s.answerMode = uint32_t(value); return;
        case kPropStatementConstrained: s.constrained = value != 0; return;
        case kPropStatementUnidirectional: s.unidirectional = value != 0; return;
        case kPropStatementNotLive: return;  // a snapshot is always made by the fastest route
      }
      // Every known property returns from the switch, so only an unknown one gets here.
      Fail(kEngNotApplicable, "Unknown property for this handle.");
    });
  }
  if (ServerProperty(h, id)) {
    return Guarded([&] {
      // Of the server properties only the trace flags can be set. The rest are refused as
      // read-only here and do not reach EngineSetProperty.
      if (id != kPropDatabaseTraceFlags) Fail(kEngReadOnlyProperty);
      ServerOf(h).traceFlags = uint16_t(value);
    });
  }
  if (!Row(h)) return EngineSetProperty(h, id, value);
  return OnRow(h, [&](RowCursor &c) { RowSetProperty(c, id, value); });
}

ENGResult IndexDescription(ENGHandle h, uint16_t n, EngineIndexDescription *d) {
  if (!Row(h)) return EngineGetIndexDescription(h, n, d);
  return OnRow(h, [&](RowCursor &c) { RowIndexDescription(c, n, d); });
}

ENGResult IndexDescriptions(ENGHandle h, EngineIndexDescription *d) {
  if (!Row(h)) return EngineOrdinal1067(h, d);
  return OnRow(h, [&](RowCursor &c) {
    // Indexes are numbered from 1 but the array starts at 0: three indexes fill d[0] to d[2]. The
    // caller's array must have room for as many entries as the cursor has indexes.
    for (uint16_t n = 1; n <= c.indexes.size(); ++n) RowIndexDescription(c, n, d + n - 1);
  });
}

// FARPROC carries no signature, so the compiler can't notice a route whose parameters differ from
// those of the function it replaces. Keep the two the same when changing either.
struct Route {
  uint16_t ordinal;
  FARPROC address;
};


}  // namespace

// The routes are made here, not as a namespace-level table: this runs from
// another file's initialiser, before such a table would be filled.
void RouteSqlCursorOperations(ModuleOrdinalExport *table) {
  // A new operation needs its line here as well as its function above; without it the export keeps
  // its earlier address and row cursors go to the table code.
  const Route routes[] = {
    {kOrdEngineOpenTableCursor, ExportAddress(&OpenTable)},
    {kOrdEngineCloseHandle, ExportAddress(&Close)},
    {kOrdEngineGetCursorProperties, ExportAddress(&Properties)},
    {kOrdEngineGetFieldDescriptors, ExportAddress(&Descriptors)},
    {kOrdEngineMoveCursorBeginning, ExportAddress(&CursorRoutesBeginning)},
    {kOrdEngineMoveCursorEnd, ExportAddress(&CursorRoutesEnd)},
    {kOrdEngineFetchNextRecord, ExportAddress(&Next)},
    {kOrdEngineFetchPriorRecord, ExportAddress(&Prior)},
    {kOrdEngineFetchCurrentRecord, ExportAddress(&CursorRoutesCurrent)},
    {kOrdEngineFetchRecordAtRelativeDistance, ExportAddress(&CursorRoutesRelative)},
    {kOrdEngineReleaseRecordLock, ExportAddress(&ReleaseRecordLock)},
    {kOrdEngineGetRecordCount, ExportAddress(&CursorRoutesCount)},
    {kOrdEngineGetRecordCount883, ExportAddress(&CursorRoutesVisibleCount)},
    {kOrdEngineInitialiseRecordBuffer, ExportAddress(&Initialise)},
    {kOrdEngineGetFieldValue, ExportAddress(&GetField)},
    {kOrdEngineOpenBLOBField, ExportAddress(&CursorRoutesOpenBlob)},
    {kOrdEngineGetBLOBSize, ExportAddress(&CursorRoutesBlobSize)},
    {kOrdEngineReadBLOBBytes, ExportAddress(&CursorRoutesReadBlob)},
    {kOrdEngineWriteBLOBBytes, ExportAddress(&CursorRoutesWriteBlob)},
    {kOrdEngineTruncateBLOB, ExportAddress(&CursorRoutesTruncateBlob)},
    {kOrdEngineFreeBLOBField, ExportAddress(&CursorRoutesFreeBlob)},
    {kOrdEnginePutFieldValue, ExportAddress(&PutField)},
    {kOrdEngineOrdinal224, ExportAddress(&CursorRoutesCheckField)},
    {kOrdEngineAppendRecord, ExportAddress(&CursorRoutesAppend)},
    {kOrdEngineInsertRecord, ExportAddress(&CursorRoutesInsert)},
    {kOrdEngineModifyRecord, ExportAddress(&CursorRoutesModify)},
    {kOrdEngineDeleteRecord, ExportAddress(&CursorRoutesDelete)},
    {kOrdEngineGetBookmark, ExportAddress(&CursorRoutesGetBookmark)},
    {kOrdEngineGoBookmark, ExportAddress(&CursorRoutesGoBookmark)},
    {kOrdEngineGetProperty, ExportAddress(&GetProperty)},
    {kOrdEngineSetProperty, ExportAddress(&SetProperty)},
    {kOrdEngineGetIndexDescription, ExportAddress(&IndexDescription)},
    {kOrdEngineOrdinal1067, ExportAddress(&IndexDescriptions)},
  };
  // The table ends at the entry with ordinal 0, which must be there. Entries without a route keep
  // their address, and a route whose ordinal is not in the table has no effect. The entries are
  // changed in place, so the table must be writable.
  for (ModuleOrdinalExport *e = table; e->ordinal != 0; ++e)
    for (const Route &r : routes)
      if (e->ordinal == r.ordinal) e->address = r.address;
}

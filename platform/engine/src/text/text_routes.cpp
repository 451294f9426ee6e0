// Routes of the operations text tables answer: creating and opening a
// table of driver type "ASCIIDRV..." (or a ".TXT" name without a driver),
// and the cursor operations on text cursors. Every other call goes on to
// the operation the export table held before.
#include "platform/engine/src/text/text_routes.h"

#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/ordinals.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/table_files.h"
#include "platform/engine/src/text/text_table.h"

namespace {

// What each routed ordinal's entry held before this route.
template <uint16_t Ordinal>
FARPROC gBefore = nullptr;

template <uint16_t Ordinal, class F, class... A>
ENGResult Before(F *, A... a) {
  return reinterpret_cast<F *>(gBefore<Ordinal>)(a...);
}
#define BEFORE(name, ...) Before<kOrd##name>(&name, __VA_ARGS__)

template <class F>
ENGResult OnText(ENGHandle h, F &&body) {
  return Guarded([&] { body(TextCursorOf(h)); });
}

// The file a text table's name means: ".TXT" added to a name without one.
std::string TextFile(ENGHandle database, const std::string &name, bool mustExist) {
  const Database &db = DatabaseOf(database);
  if (name.empty()) FailWith(kEngInvalidName, kContextTable, name, "A table name is required.");
  size_t dot = name.find_last_of(".\\/:");
  bool hasExtension = dot != std::string::npos && name[dot] == '.';
  return LinuxFilePath(hasExtension ? name : name + ".TXT", db.directory, mustExist);
}

bool EndsWithTxt(const std::string &name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".TXT") == 0;
}

ENGResult TextRoutesCreateTable(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor *d) {
  if (!d || !IsTextDriver(std::string(d->driverType, strnlen(d->driverType, sizeof d->driverType))))
    return BEFORE(EngineCreateTable, database, overwrite, d);
  return Guarded([&] {
    if (d->fieldCount || d->indexCount)
      Fail(kEngNotApplicable, "A text table is made empty; its layout comes from the field map of a cursor.");
    TextFormOf(std::string(d->driverType, strnlen(d->driverType, sizeof d->driverType)));
    CreateTextFile(TextFile(database, TextArgument(d->tableName), false), overwrite != 0);
  });
}

ENGResult TextRoutesOpenTable(ENGHandle database, const char *table, const char *driverType, const char *indexName,
                    const char *tagName, uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                    uint32_t translationMode, uint16_t unidirectional, const void *optional, ENGHandle *cursor) {
  std::string driver = TextArgument(driverType), name = TextArgument(table);
  if (!IsTextDriver(driver) && !(driver.empty() && EndsWithTxt(name)))
    return BEFORE(EngineOpenTableCursor, database, table, driverType, indexName, tagName, indexSelector, openMode,
                  shareMode, translationMode, unidirectional, optional, cursor);
  return Guarded([&] {
    Require(cursor);
    if (!TextArgument(indexName).empty() || !TextArgument(tagName).empty())
      Fail(kEngNotApplicable, "Text tables have no indexes.");
    std::string linux = TextFile(database, name, true);
    *cursor = OpenTextCursor(linux, WindowsFileName(linux), TextFormOf(driver.empty() ? "ASCIIDRV" : driver),
                             openMode == 1, shareMode == 1, translationMode);
  });
}

ENGResult TextRoutesClose(ENGHandle *h) {
  if (!h || !IsTextCursor(*h)) return BEFORE(EngineCloseHandle, h);
  return Guarded([&] {
    ENGHandle handle = *h;
    *h = 0;
    CloseTextCursor(handle);
  });
}

ENGResult TextRoutesProperties(ENGHandle h, EngineCursorProperties *p) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetCursorProperties, h, p);
  return OnText(h, [&](TextCursor &c) {
    Require(p);
    TextProperties(c, *p);
  });
}

ENGResult TextRoutesDescriptors(ENGHandle h, EngineFieldDescriptor *d) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetFieldDescriptors, h, d);
  return OnText(h, [&](TextCursor &c) {
    Require(d);
    DescribeText(c, d);
  });
}

ENGResult FieldMap(ENGHandle h, uint16_t count, const EngineFieldDescriptor *d) {
  if (!IsTextCursor(h)) return BEFORE(EngineOrdinal257, h, count, d);
  return OnText(h, [&](TextCursor &c) {
    if (count) Require(d);
    SetTextLayout(c, count, d);
  });
}

ENGResult TextRoutesBeginning(ENGHandle h) {
  if (!IsTextCursor(h)) return BEFORE(EngineMoveCursorBeginning, h);
  return OnText(h, [&](TextCursor &c) { MoveText(c, false); });
}

ENGResult TextRoutesEnd(ENGHandle h) {
  if (!IsTextCursor(h)) return BEFORE(EngineMoveCursorEnd, h);
  return OnText(h, [&](TextCursor &c) { MoveText(c, true); });
}

// Text tables keep no record locks: a locking fetch is a plain one, as
// the file is held whole by its writer.
ENGResult TextRoutesNext(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!IsTextCursor(h)) return BEFORE(EngineFetchNextRecord, h, lock, r, p);
  return OnText(h, [&](TextCursor &c) { FetchText(c, 1, r, p); });
}

ENGResult TextRoutesPrior(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!IsTextCursor(h)) return BEFORE(EngineFetchPriorRecord, h, lock, r, p);
  return OnText(h, [&](TextCursor &c) { FetchText(c, -1, r, p); });
}

ENGResult TextRoutesCurrent(ENGHandle h, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!IsTextCursor(h)) return BEFORE(EngineFetchCurrentRecord, h, lock, r, p);
  return OnText(h, [&](TextCursor &c) { FetchText(c, 0, r, p); });
}

ENGResult TextRoutesRelative(ENGHandle h, int32_t n, uint16_t lock, void *r, EngineRecordProperties *p) {
  if (!IsTextCursor(h)) return BEFORE(EngineFetchRecordAtRelativeDistance, h, n, lock, r, p);
  return OnText(h, [&](TextCursor &c) { FetchText(c, n, r, p); });
}

ENGResult TextRoutesCount(ENGHandle h, uint32_t *n) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetRecordCount, h, n);
  return OnText(h, [&](TextCursor &c) {
    Require(n);
    *n = uint32_t(c.lines.size());
  });
}

ENGResult TextRoutesVisibleCount(ENGHandle h, uint32_t *n) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetRecordCount883, h, n);
  return OnText(h, [&](TextCursor &c) {
    Require(n);
    *n = uint32_t(c.lines.size());
  });
}

ENGResult TextRoutesInitialise(ENGHandle h, void *r) {
  if (!IsTextCursor(h)) return BEFORE(EngineInitialiseRecordBuffer, h, r);
  return OnText(h, [&](TextCursor &c) {
    Require(r);
    std::memset(r, ' ', c.recordSize);
  });
}

ENGResult TextRoutesGetField(ENGHandle h, int16_t f, const void *r, void *dest, uint16_t *blank) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetFieldValue, h, f, r, dest, blank);
  return OnText(h, [&](TextCursor &c) { GetTextField(c, f, static_cast<const uint8_t *>(r), dest, blank); });
}

ENGResult TextRoutesPutField(ENGHandle h, int16_t f, void *r, const void *source) {
  if (!IsTextCursor(h)) return BEFORE(EnginePutFieldValue, h, f, r, source);
  return OnText(h, [&](TextCursor &c) { PutTextField(c, f, static_cast<uint8_t *>(r), source); });
}

ENGResult TextRoutesAppend(ENGHandle h, const void *r) {
  if (!IsTextCursor(h)) return BEFORE(EngineAppendRecord, h, r);
  return OnText(h, [&](TextCursor &c) {
    Require(r);
    AppendText(c, static_cast<const uint8_t *>(r), 1);
  });
}

ENGResult TextRoutesInsert(ENGHandle h, uint16_t lock, const void *r) {
  if (!IsTextCursor(h)) return BEFORE(EngineInsertRecord, h, lock, r);
  return TextRoutesAppend(h, r);
}

ENGResult AppendMany(ENGHandle h, uint16_t count, const void *r) {
  if (!IsTextCursor(h)) return BEFORE(EngineOrdinal49, h, count, r);
  return OnText(h, [&](TextCursor &c) {
    if (count) Require(r);
    AppendText(c, static_cast<const uint8_t *>(r), count);
  });
}

ENGResult Flush(ENGHandle h) {
  if (!IsTextCursor(h)) return BEFORE(EngineOrdinal65, h);
  return OnText(h, [&](TextCursor &c) { FlushText(c, true); });
}

ENGResult Names(ENGHandle h, char *databaseName, char *driverType) {
  if (!IsTextCursor(h)) return BEFORE(EngineOrdinal866, h, databaseName, driverType);
  return OnText(h, [&](TextCursor &c) {
    if (databaseName) CopyText(databaseName, "", 32);
    if (driverType) CopyText(driverType, c.form.driverType, 32);
  });
}

ENGResult TextRoutesGetProperty(ENGHandle h, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  if (!IsTextCursor(h)) return BEFORE(EngineGetProperty, h, id, buffer, size, length);
  return OnText(h, [&](TextCursor &c) {
    Require(buffer);
    GetTextProperty(c, id, buffer, size, length);
  });
}

ENGResult TextRoutesSetProperty(ENGHandle h, uint32_t id, uintptr_t value) {
  if (!IsTextCursor(h)) return BEFORE(EngineSetProperty, h, id, value);
  return OnText(h, [&](TextCursor &c) { SetTextProperty(c, id, value); });
}

template <uint16_t Ordinal>
void Take(ModuleOrdinalExport *table, FARPROC route) {
  for (ModuleOrdinalExport *e = table; e->ordinal != 0; ++e) {
    if (e->ordinal != Ordinal) continue;
    gBefore<Ordinal> = e->address;
    e->address = route;
  }
}

}  // namespace

void RouteTextTableOperations(ModuleOrdinalExport *table) {
  Take<kOrdEngineCreateTable>(table, ExportAddress(&TextRoutesCreateTable));
  Take<kOrdEngineOpenTableCursor>(table, ExportAddress(&TextRoutesOpenTable));
  Take<kOrdEngineCloseHandle>(table, ExportAddress(&TextRoutesClose));
  Take<kOrdEngineGetCursorProperties>(table, ExportAddress(&TextRoutesProperties));
  Take<kOrdEngineGetFieldDescriptors>(table, ExportAddress(&TextRoutesDescriptors));
  Take<kOrdEngineOrdinal257>(table, ExportAddress(&FieldMap));
  Take<kOrdEngineMoveCursorBeginning>(table, ExportAddress(&TextRoutesBeginning));
  Take<kOrdEngineMoveCursorEnd>(table, ExportAddress(&TextRoutesEnd));
  Take<kOrdEngineFetchNextRecord>(table, ExportAddress(&TextRoutesNext));
  Take<kOrdEngineFetchPriorRecord>(table, ExportAddress(&TextRoutesPrior));
  Take<kOrdEngineFetchCurrentRecord>(table, ExportAddress(&TextRoutesCurrent));
  Take<kOrdEngineFetchRecordAtRelativeDistance>(table, ExportAddress(&TextRoutesRelative));
  Take<kOrdEngineGetRecordCount>(table, ExportAddress(&TextRoutesCount));
  Take<kOrdEngineGetRecordCount883>(table, ExportAddress(&TextRoutesVisibleCount));
  Take<kOrdEngineInitialiseRecordBuffer>(table, ExportAddress(&TextRoutesInitialise));
  Take<kOrdEngineGetFieldValue>(table, ExportAddress(&TextRoutesGetField));
  Take<kOrdEnginePutFieldValue>(table, ExportAddress(&TextRoutesPutField));
  Take<kOrdEngineAppendRecord>(table, ExportAddress(&TextRoutesAppend));
  Take<kOrdEngineInsertRecord>(table, ExportAddress(&TextRoutesInsert));
  Take<kOrdEngineOrdinal49>(table, ExportAddress(&AppendMany));
  Take<kOrdEngineOrdinal65>(table, ExportAddress(&Flush));
  Take<kOrdEngineOrdinal866>(table, ExportAddress(&Names));
  Take<kOrdEngineGetProperty>(table, ExportAddress(&TextRoutesGetProperty));
  Take<kOrdEngineSetProperty>(table, ExportAddress(&TextRoutesSetProperty));
}

// The next sources of a unity build share this translation unit.
#undef BEFORE

// The engine operations the system calls, as plain functions: each binds its
// ordinal on first use (engine_binder.h) and returns the engine's 16-bit
// result, or the binder's code when the library or the ordinal is missing.
#pragma once

#include <cstdint>

#include "data/engine/engine_binder.h"
#include "platform/engine/include/corda/codes.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/engine/include/corda/records.h"

typedef uint32_t ENGHandle;

// One call through the ordinal's bound function, with the argument types
// the engine library's own function takes; the binder's code when it
// cannot be bound.
template <typename R = uint16_t, typename... P>
R CallEngine(uint16_t ordinal, P... args) {
  uint16_t code = 0;
  void *address = BindEngineEntry(ordinal, &code);
  if (!address) return static_cast<R>(code);
  return reinterpret_cast<R (*)(P...)>(address)(args...);
}
// Answers: 0 the engine's default, 1 continue, 2 stop, 3 filled in, 4 yes.
typedef uint32_t EngineCallbackFunction(uint32_t type, uintptr_t clientData, void *record);

// Sessions.
uint16_t EngineStartEngineSession(const char *name, const char *password, ENGHandle *session);
uint16_t EngineMakeSessionCurrent(ENGHandle session);
uint16_t EngineGetCurrentSession(ENGHandle *session);
uint16_t EngineCloseEngineSession(ENGHandle session);
uint16_t EngineAddPasswordCurrentSession(const char *password);
uint16_t EngineRemovePasswordFromCurrentSession(const char *password);
uint16_t EngineOrdinal79(uint16_t seconds);
uint16_t EngineOrdinal125(EngineSessionInfo *info);

// Databases.
uint16_t EngineOrdinal1073(uint16_t kind, const char *name, ENGHandle *database);
uint16_t EngineGetDatabaseDescription(const char *alias, EngineDatabaseDescription *description);
uint16_t EngineGetDatabaseDirectory(ENGHandle database, char *directory);
uint16_t EngineSetDatabaseDirectory(ENGHandle database, const char *directory);
// A Paradox table held for the session (and let go) while its password
// changes.
uint16_t EngineClaimParadoxTable(ENGHandle database, const char *table, const char *driverType);
uint16_t EngineReleaseParadoxTable(ENGHandle database, const char *table, const char *driverType);
// A server database forgets what it knew of a table's columns, indexes and
// constraints (after they changed).
uint16_t EngineOrdinal1229(ENGHandle database, const char *table);

// Table cursors.
uint16_t EngineOpenTableCursor(ENGHandle database, const char *table, const char *driverType, const char *indexName,
                               const char *tagName, uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                               uint32_t translationMode, uint16_t unidirectional, const void *optionalParameters,
                               ENGHandle *cursor);
uint16_t EngineGetCursorProperties(ENGHandle cursor, EngineCursorProperties *properties);
uint16_t EngineGetFieldDescriptors(ENGHandle cursor, EngineFieldDescriptor *descriptors);
// The language driver of the cursor's table, as the engine keeps it open.
uint16_t EngineGetCursorLanguageDriver(ENGHandle cursor, EngineLanguageDriverDescriptor **descriptor);
uint16_t EngineCloseHandle(ENGHandle *handle);
uint16_t EngineMoveCursorBeginning(ENGHandle cursor);
uint16_t EngineGetRecordCount(ENGHandle cursor, uint32_t *count);
uint16_t EngineOrdinal866(ENGHandle cursor, char *databaseName, char *driverType);
// Cached updates on a cursor: installed (the handle may be replaced),
// removed with what is pending, and applied (3), committed (0) or
// abandoned (1).
uint16_t EngineOrdinal1162(ENGHandle *cursor);
uint16_t EngineOrdinal1163(ENGHandle *cursor);
uint16_t EngineOrdinal1164(ENGHandle cursor, uint16_t mode);

// SQL statements on a database (query language 2 is SQL).
uint16_t EngineAllocateStatement(ENGHandle database, uint16_t language, ENGHandle *statement);
uint16_t EnginePrepareStatementText(ENGHandle statement, const char *text);
uint16_t EngineExecuteStatement(ENGHandle statement, ENGHandle *cursor);
uint16_t EngineFreeStatement(ENGHandle *statement);
// Writes a statement's answer into a new table of the driver type (one
// that is there is replaced), reporting the count of records saved through
// progress callback 23.
uint16_t EngineSaveStatementResult(ENGHandle statement, ENGHandle cursor, const char *table, const char *driverType,
                                   uint16_t overwrite, uint16_t reserved);
// "?" markers bound in order from 62-byte descriptors over a value record.
uint16_t EngineBindStatementParameters(ENGHandle statement, uint16_t count, const EngineFieldDescriptor *descriptors,
                                       const void *values);
// Stored procedures: the list of a database's procedures (73-byte
// records), the parameter list (52-byte records) and a prepared
// call whose values the engine reads from and writes to `values` at each run.
uint16_t EngineOpenStoredProcedureListCursor(ENGHandle database, const char *pattern, uint16_t a, uint16_t b,
                                             ENGHandle *list);
uint16_t EngineOpenStoredProcedureParameterListCursor(ENGHandle database, const char *procedure, uint16_t a,
                                                      uint16_t b, ENGHandle *list);
uint16_t EnginePrepareStoredProcedure(ENGHandle database, const char *procedure, uint16_t count,
                                      const EngineProcedureParameter *descriptors, void *values, ENGHandle *statement);

// Field-type compatibility set-up of the engine's start (results ignored).
uint16_t EngineOrdinal129(uint32_t first, const void *a, uint32_t second,
                          const void *b, uint32_t third, uint16_t mode);

// Errors, callbacks, properties.
uint16_t EngineGetErrorMessageText(uint16_t code, char *text);
uint16_t EngineGetErrorContextEntry(uint16_t entry, char *text);
uint16_t EngineGetErrorStackEntry(uint16_t entry, int32_t *native, char *text);
uint16_t EngineRegisterCallback(ENGHandle cursor, uint32_t type, uintptr_t clientData, uint16_t recordSize,
                                void *record, EngineCallbackFunction *function);
uint16_t EngineGetProperty(ENGHandle handle, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
uint16_t EngineSetProperty(ENGHandle handle, uint32_t id, uintptr_t value);

// Language drivers: a name from the driver's set to ANSI (1069) and back (1070).
uint16_t EngineOrdinal871(ENGHandle database, char *languageDriver);
uint16_t EngineConvertNameLanguageDriver(const char *driver, const char *source, char *destination);
uint16_t EngineConvertNameFromLanguageDriver(const char *driver, const char *source, char *destination);

// Databases opened by alias; closed with the handle cleared.
uint16_t EngineOpenDatabase(const char *alias, const char *type, uint16_t mode, uint16_t shareMode,
                            const char *password, uint16_t parameterCount, const EngineFieldDescriptor *parameters,
                            const void *values, ENGHandle *database);
uint16_t EngineCloseDatabase(ENGHandle *database);
uint16_t EngineCopyTable(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                         const char *destination);
uint16_t EngineRenameTable(ENGHandle database, const char *oldName, const char *driverType, const char *newName);
uint16_t EngineReplaceTable(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                            char *scratchName);
uint16_t EngineDeleteTable(ENGHandle database, const char *table, const char *driverType);
uint16_t EngineEmptyTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType);
// A table restructured in place (only a pack, when the description holds
// nothing but the name and the pack flag).
uint16_t EngineRestructureTable(ENGHandle database, uint16_t count, const EngineTableDescriptor *description,
                                const char *saveAs, char *keyViolationTable, char *problemTable, uint16_t reserved);
// Re-reads the current record into `record`.
uint16_t EngineOrdinal69(ENGHandle cursor, void *record);
uint16_t EnginePackTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                         uint16_t regenerateIndexes);
uint16_t EngineRegenerateAllIndexes(ENGHandle cursor);

// List cursors of a table's family files (EngineFamilyListRecord), its
// referential-integrity links and its validity checks.
uint16_t EngineOpenTableFamilyListCursor(ENGHandle database, const char *table, const char *driverType,
                                         ENGHandle *list);
uint16_t EngineOpenReferentialIntegrityListCursor(ENGHandle database, const char *table, const char *driverType,
                                                  ENGHandle *list);
uint16_t EngineOpenValidityCheckListCursor(ENGHandle database, const char *table, const char *driverType,
                                           ENGHandle *list);

// The tables of a database (EngineTableListRecords), fetched with 16.
uint16_t EngineOpenTableListCursor(ENGHandle database, uint16_t extended, uint16_t systemTables, const char *pattern,
                                   ENGHandle *list);

// Transactions of a database (isolation 0 to 2; how 0 commit, 2 roll back).
uint16_t EngineBeginTransaction(ENGHandle database, uint16_t isolation, ENGHandle *transaction);
uint16_t EngineEndTransaction(ENGHandle database, ENGHandle transaction, uint16_t how);

// The engine's configuration: the path of a group, and its entries.
uint16_t EngineOpenConfigurationEntry(uint32_t reserved, const char *root, const char *name, const char *group,
                                      char *path);
uint16_t EngineReadConfigurationEntry(uint32_t reserved, const char *path, uint16_t *count,
                                      EngineFieldDescriptor *descriptors, char *values);
// The 32-byte table header, and its rewrite where only byte 13 may differ.
uint16_t EngineOrdinal872(ENGHandle cursor, void *header, uint16_t size);
uint16_t EngineOrdinal873(ENGHandle cursor, const void *header, uint16_t size);

// Moves and record fetches (lock 0 none, 1 a record lock for the fetch).
uint16_t EngineMoveCursorEnd(ENGHandle cursor);
uint16_t EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties);
uint16_t EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties);
uint16_t EngineFetchCurrentRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties);
uint16_t EngineFetchRecordAtRelativeDistance(ENGHandle cursor, int32_t distance, uint16_t lock, void *record,
                                             EngineRecordProperties *properties);
uint16_t EngineGetRecordCount883(ENGHandle cursor, uint32_t *count);
uint16_t EngineRefreshCursor(ENGHandle cursor);
uint16_t EngineOrdinal222(ENGHandle cursor, uint32_t sequenceNumber);
uint16_t EngineOrdinal239(ENGHandle cursor, uint32_t recordNumber);
uint16_t EngineGetBookmark(ENGHandle cursor, void *bookmark);
uint16_t EngineGoBookmark(ENGHandle cursor, const void *bookmark);
uint16_t EngineCompareBookmarks(ENGHandle cursor, const void *first, const void *second, int16_t *result);

// Field values, and the engine's dates, times and timestamps.
uint16_t EngineGetFieldValue(ENGHandle cursor, int16_t field, const void *record, void *dest, uint16_t *blank);
uint16_t EnginePutFieldValue(ENGHandle cursor, int16_t field, void *record, const void *source);
uint16_t EngineOrdinal224(ENGHandle cursor, int16_t field, const void *value, uint16_t *flag);
uint16_t EngineEncodeDate(uint16_t month, uint16_t day, int16_t year, int32_t *date);
uint16_t EngineDecodeDate(int32_t date, uint16_t *month, uint16_t *day, int16_t *year);
uint16_t EngineEncodeTime(uint16_t hour, uint16_t minute, uint16_t msOfMinute, uint32_t *time);
uint16_t EngineEncodeTimestamp(int32_t date, uint32_t time, double *timestamp);
uint16_t EngineDecodeTimestamp(double timestamp, int32_t *date, uint32_t *time);

// Record changes.
uint16_t EngineInitialiseRecordBuffer(ENGHandle cursor, void *record);
uint16_t EngineInsertRecord(ENGHandle cursor, uint16_t lock, const void *record);
uint16_t EngineAppendRecord(ENGHandle cursor, const void *record);
uint16_t EngineModifyRecord(ENGHandle cursor, const void *record, uint16_t releaseLock);
uint16_t EngineDeleteRecord(ENGHandle cursor, void *record);
uint16_t EngineOrdinal830(ENGHandle cursor);
// Inserts a record at the current position (exclusive use).
uint16_t EngineOrdinal831(ENGHandle cursor, const void *record);
uint16_t EngineOrdinal65(ENGHandle cursor);

// BLOBs (memo, binary and OLE fields); mode 0 read-write, 1 read-only.
uint16_t EngineOpenBLOBField(ENGHandle cursor, const void *record, uint16_t field, uint16_t mode);
uint16_t EngineGetBLOBSize(ENGHandle cursor, const void *record, uint16_t field, uint32_t *size);
uint16_t EngineReadBLOBBytes(ENGHandle cursor, const void *record, uint16_t field, uint32_t offset, uint32_t count,
                             void *buffer, uint32_t *read);
uint16_t EngineWriteBLOBBytes(ENGHandle cursor, void *record, uint16_t field, uint32_t offset, uint32_t count,
                              const void *data);
uint16_t EngineTruncateBLOB(ENGHandle cursor, void *record, uint16_t field, uint32_t length);
uint16_t EngineFreeBLOBField(ENGHandle cursor, const void *record, uint16_t field);

// Locks of the cursor's family: the table lock (1 write, 0 read) and the
// release of the current record's lock (0) or of all of them (1).
uint16_t EngineAcquireTableLock(ENGHandle cursor, uint16_t write);
uint16_t EngineReleaseTableLock(ENGHandle cursor, uint16_t all, uint16_t kind);
uint16_t EngineReleaseRecordLock(ENGHandle cursor, uint16_t all);
uint16_t EngineGetLockStatus(ENGHandle cursor, uint16_t *status);
// A list cursor of EngineLockListRecord, one per lock of the cursor's family.
uint16_t EngineOpenLockListCursor(ENGHandle cursor, uint16_t a, uint16_t b, ENGHandle *list);

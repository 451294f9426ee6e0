// Each engine operation is one call through its bound ordinal; the argument
// types are the engine library's own, so the call passes them untouched.
#include "data/engine/engine_calls.h"


// Forwards typed calls into the engine library: every function here hands a fixed ordinal and its
// own parameters to CallEngine and returns the 16-bit result unchanged. The result need not be the
// engine's own, because the binder answers 8458 when the library cannot be loaded and 10063 when
// the ordinal is not exported. Since an ordinal is bound on its first call, a missing one shows up
// only when that operation is first used, not when the library loads. No state is kept here:
// handles that one function writes through a pointer are what the others take, so the caller
// carries them from call to call.
uint16_t EngineStartEngineSession(const char *name, const char *password, ENGHandle *session) {
  return CallEngine(70, name, password, session);
}
uint16_t EngineMakeSessionCurrent(ENGHandle session) { return CallEngine(71, session); }
// The request logon in engine_callback.cpp calls this from inside CordaCB, while another engine
// call is still running, and outside its try block, so an exception must not leave this path. It
// uses the session only when the result is 0; after any other result the variable may hold nothing
// useful.
uint16_t EngineGetCurrentSession(ENGHandle *session) { return CallEngine(72, session); }
uint16_t EngineCloseEngineSession(ENGHandle session) { return CallEngine(73, session); }
uint16_t EngineAddPasswordCurrentSession(const char *password) { return CallEngine(74, password); }
uint16_t EngineRemovePasswordFromCurrentSession(const char *password) { return CallEngine(75, password); }
// Where a function's name carries a number, that number is the ordinal it calls, here 79. Keep the
// two equal when adding or changing one, since nothing else ties the name to the engine function.
uint16_t EngineOrdinal79(uint16_t seconds) { return CallEngine(79, seconds); }
uint16_t EngineOrdinal125(EngineSessionInfo *info) { return CallEngine(125, info); }

uint16_t EngineOrdinal1073(uint16_t kind, const char *name, ENGHandle *database) {
  return CallEngine(1073, kind, name, database);
}
uint16_t EngineGetDatabaseDescription(const char *alias, EngineDatabaseDescription *description) {
  return CallEngine(83, alias, description);
}
// This and ordinal 32 take the same two arguments and differ only in whether the text is const. A
// char buffer converts to either form, so exchanged ordinals would still compile and a read would
// become a write. The buffer's size is not passed, so it must already hold the longest directory
// the engine can write.
uint16_t EngineGetDatabaseDirectory(ENGHandle database, char *directory) { return CallEngine(31, database, directory); }
uint16_t EngineSetDatabaseDirectory(ENGHandle database, const char *directory) {
  return CallEngine(32, database, directory);
}

// The four texts after the database share one type, as do the three 16-bit words after them, so
// the compiler accepts them in a wrong order. Keep the order of the declaration, the CallEngine
// line and each call in step.
uint16_t EngineOpenTableCursor(ENGHandle database, const char *table, const char *driverType, const char *indexName,
                               const char *tagName, uint16_t indexSelector, uint16_t openMode, uint16_t shareMode,
                               uint32_t translationMode, uint16_t unidirectional, const void *optionalParameters,
                               ENGHandle *cursor) {
  return CallEngine(6, database, table, driverType, indexName, tagName, indexSelector, openMode, shareMode,
                    translationMode, unidirectional, optionalParameters, cursor);
}
uint16_t EngineGetCursorProperties(ENGHandle cursor, EngineCursorProperties *properties) {
  return CallEngine(7, cursor, properties);
}
// The length of the array is not passed. The caller has to size it for all the descriptors of the
// cursor before the call.
uint16_t EngineGetFieldDescriptors(ENGHandle cursor, EngineFieldDescriptor *descriptors) {
  return CallEngine(9, cursor, descriptors);
}
// The double pointer means the engine hands back the address of a descriptor instead of filling
// one, so the caller supplies only a pointer variable.
uint16_t EngineGetCursorLanguageDriver(ENGHandle cursor, EngineLanguageDriverDescriptor **descriptor) {
  return CallEngine(293, cursor, descriptor);
}
// Takes the address of the caller's handle, unlike the cursor operations around it that take the
// value. Pass the variable that owns the handle rather than a copy, so that whatever the engine
// writes there reaches the owner.
uint16_t EngineCloseHandle(ENGHandle *handle) { return CallEngine(12, handle); }
uint16_t EngineMoveCursorBeginning(ENGHandle cursor) { return CallEngine(13, cursor); }
uint16_t EngineGetRecordCount(ENGHandle cursor, uint32_t *count) { return CallEngine(21, cursor, count); }
uint16_t EngineClaimParadoxTable(ENGHandle database, const char *table, const char *driverType) {
  return CallEngine(63, database, table, driverType);
}
uint16_t EngineReleaseParadoxTable(ENGHandle database, const char *table, const char *driverType) {
  return CallEngine(64, database, table, driverType);
}
// Ordinals 1162 and 1163 take the cursor by address, while 1164 takes it by value. The three are
// not interchangeable although their numbers are adjacent.
uint16_t EngineOrdinal1162(ENGHandle *cursor) { return CallEngine(1162, cursor); }
uint16_t EngineOrdinal1163(ENGHandle *cursor) { return CallEngine(1163, cursor); }
uint16_t EngineOrdinal1164(ENGHandle cursor, uint16_t mode) { return CallEngine(1164, cursor, mode); }
uint16_t EngineOrdinal1229(ENGHandle database, const char *table) { return CallEngine(1229, database, table); }

uint16_t EngineOrdinal866(ENGHandle cursor, char *databaseName, char *driverType) {
  return CallEngine(866, cursor, databaseName, driverType);
}

uint16_t EngineOrdinal129(uint32_t first, const void *a, uint32_t second,
                          const void *b, uint32_t third, uint16_t mode) {
  return CallEngine(129, first, a, second, b, third, mode);
}

// This goes through the same binding as the operation that failed. After 8458, for instance, it
// tries to load the library again, and if that fails it returns 8458 itself without reaching the
// engine, so the caller needs its own text for the binder's codes.
uint16_t EngineGetErrorMessageText(uint16_t code, char *text) { return CallEngine(298, code, text); }
uint16_t EngineGetErrorContextEntry(uint16_t entry, char *text) { return CallEngine(299, entry, text); }
uint16_t EngineGetErrorStackEntry(uint16_t entry, int32_t *native, char *text) {
  return CallEngine(300, entry, native, text);
}
// The engine fills `record` and passes it to the callback, so the buffer must outlive the
// registration. CordaCB also writes into it: a trace record can get its terminator at byte
// kSqlTraceSize - 1 and a progress record at kProgressSize - 1, so neither may be smaller than
// that constant. `clientData` matters too: with 0, CordaCB gives a restructure notice (type 8) the
// default answer, and only a nonzero value lets it answer "continue".
uint16_t EngineRegisterCallback(ENGHandle cursor, uint32_t type, uintptr_t clientData, uint16_t recordSize,
                                void *record, EngineCallbackFunction *function) {
  return CallEngine(206, cursor, type, clientData, recordSize, record, function);
}
// Unlike the text operations above, this one passes the buffer's size, which must be the real size
// in a 16-bit word; 65536 would arrive as 0.
uint16_t EngineGetProperty(ENGHandle handle, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  return CallEngine(1071, handle, id, buffer, size, length);
}
// The value travels as a pointer-sized integer, so one signature can carry a number or an address,
// depending on the property.
uint16_t EngineSetProperty(ENGHandle handle, uint32_t id, uintptr_t value) { return CallEngine(1072, handle, id, value); }

uint16_t EngineOrdinal871(ENGHandle database, char *languageDriver) { return CallEngine(871, database, languageDriver); }
uint16_t EngineConvertNameLanguageDriver(const char *driver, const char *source, char *destination) {
  return CallEngine(1069, driver, source, destination);
}
uint16_t EngineConvertNameFromLanguageDriver(const char *driver, const char *source, char *destination) {
  return CallEngine(1070, driver, source, destination);
}

// `parameterCount` is the only statement of how many descriptors follow, and the descriptors are
// the only description of the untyped `values`; the three must agree.
uint16_t EngineOpenDatabase(const char *alias, const char *type, uint16_t mode, uint16_t shareMode,
                            const char *password, uint16_t parameterCount, const EngineFieldDescriptor *parameters,
                            const void *values, ENGHandle *database) {
  return CallEngine(4, alias, type, mode, shareMode, password, parameterCount, parameters, values, database);
}
uint16_t EngineCloseDatabase(ENGHandle *database) { return CallEngine(5, database); }
// The driver type stands between the two names, here and in the rename below. Putting source and
// destination side by side would still compile and would pass a table name as the driver type.
uint16_t EngineCopyTable(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                         const char *destination) {
  return CallEngine(232, database, overwrite, source, driverType, destination);
}
uint16_t EngineRenameTable(ENGHandle database, const char *oldName, const char *driverType, const char *newName) {
  return CallEngine(233, database, oldName, driverType, newName);
}
uint16_t EngineReplaceTable(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                            char *scratchName) {
  return CallEngine(1300, database, table, driverType, step, scratchName);
}
uint16_t EngineDeleteTable(ENGHandle database, const char *table, const char *driverType) {
  return CallEngine(234, database, table, driverType);
}
// Database and cursor have the same handle type, so exchanging them compiles. The database comes
// first, as in the pack operation below.
uint16_t EngineEmptyTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType) {
  return CallEngine(247, database, cursor, table, driverType);
}
// Notices raised during a restructure reach CordaCB as type 8, where code 10027 with kind 4 and
// code 10002 with kind 1 are answered "continue" if client data was registered. Both problem-table
// names are writable buffers passed without a size.
uint16_t EngineRestructureTable(ENGHandle database, uint16_t count, const EngineTableDescriptor *description,
                                const char *saveAs, char *keyViolationTable, char *problemTable, uint16_t reserved) {
  return CallEngine(240, database, count, description, saveAs, keyViolationTable, problemTable, reserved);
}
uint16_t EngineOrdinal69(ENGHandle cursor, void *record) { return CallEngine(69, cursor, record); }
uint16_t EnginePackTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                         uint16_t regenerateIndexes) {
  return CallEngine(246, database, cursor, table, driverType, regenerateIndexes);
}
uint16_t EngineRegenerateAllIndexes(ENGHandle cursor) { return CallEngine(249, cursor); }

uint16_t EngineOpenTableListCursor(ENGHandle database, uint16_t extended, uint16_t systemTables, const char *pattern,
                                   ENGHandle *list) {
  return CallEngine(33, database, extended, systemTables, pattern, list);
}

// The handle written here is what EngineEndTransaction takes by value, together with the same
// database, so the caller keeps both until the end.
uint16_t EngineBeginTransaction(ENGHandle database, uint16_t isolation, ENGHandle *transaction) {
  return CallEngine(860, database, isolation, transaction);
}
uint16_t EngineEndTransaction(ENGHandle database, ENGHandle transaction, uint16_t how) {
  return CallEngine(861, database, transaction, how);
}

uint16_t EngineOpenConfigurationEntry(uint32_t reserved, const char *root, const char *name, const char *group,
                                      char *path) {
  return CallEngine(401, reserved, root, name, group, path);
}
uint16_t EngineReadConfigurationEntry(uint32_t reserved, const char *path, uint16_t *count,
                                      EngineFieldDescriptor *descriptors, char *values) {
  return CallEngine(404, reserved, path, count, descriptors, values);
}
uint16_t EngineOrdinal872(ENGHandle cursor, void *header, uint16_t size) { return CallEngine(872, cursor, header, size); }
uint16_t EngineOrdinal873(ENGHandle cursor, const void *header, uint16_t size) {
  return CallEngine(873, cursor, header, size);
}

uint16_t EngineMoveCursorEnd(ENGHandle cursor) { return CallEngine(14, cursor); }
uint16_t EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties) {
  return CallEngine(16, cursor, lock, record, properties);
}
uint16_t EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties) {
  return CallEngine(17, cursor, lock, record, properties);
}
uint16_t EngineFetchCurrentRecord(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties) {
  return CallEngine(18, cursor, lock, record, properties);
}
// The distance is signed, which allows steps in both directions, and it stands before the lock,
// unlike in the three fetches above.
uint16_t EngineFetchRecordAtRelativeDistance(ENGHandle cursor, int32_t distance, uint16_t lock, void *record,
                                             EngineRecordProperties *properties) {
  return CallEngine(19, cursor, distance, lock, record, properties);
}
// Has the same signature as EngineGetRecordCount but calls ordinal 883 instead of 21. They are
// separate engine functions, so do not merge them.
uint16_t EngineGetRecordCount883(ENGHandle cursor, uint32_t *count) { return CallEngine(883, cursor, count); }
uint16_t EngineOrdinal222(ENGHandle cursor, uint32_t sequenceNumber) { return CallEngine(222, cursor, sequenceNumber); }
uint16_t EngineRefreshCursor(ENGHandle cursor) { return CallEngine(66, cursor); }
uint16_t EngineOrdinal239(ENGHandle cursor, uint32_t recordNumber) { return CallEngine(239, cursor, recordNumber); }
// No length is passed for the bookmark. The caller must provide room for the cursor's bookmark,
// and gives it back to ordinals 218 and 219 as opaque bytes.
uint16_t EngineGetBookmark(ENGHandle cursor, void *bookmark) { return CallEngine(217, cursor, bookmark); }
uint16_t EngineGoBookmark(ENGHandle cursor, const void *bookmark) { return CallEngine(218, cursor, bookmark); }
uint16_t EngineCompareBookmarks(ENGHandle cursor, const void *first, const void *second, int16_t *result) {
  return CallEngine(219, cursor, first, second, result);
}

// The engine writes the value to an untyped `dest` without knowing its size, so the caller must
// match it to the field's type. Fields are signed 16-bit numbers here but unsigned in the BLOB
// operations.
uint16_t EngineGetFieldValue(ENGHandle cursor, int16_t field, const void *record, void *dest, uint16_t *blank) {
  return CallEngine(207, cursor, field, record, dest, blank);
}
uint16_t EnginePutFieldValue(ENGHandle cursor, int16_t field, void *record, const void *source) {
  return CallEngine(208, cursor, field, record, source);
}
uint16_t EngineOrdinal224(ENGHandle cursor, int16_t field, const void *value, uint16_t *flag) {
  return CallEngine(224, cursor, field, value, flag);
}
uint16_t EngineEncodeDate(uint16_t month, uint16_t day, int16_t year, int32_t *date) {
  return CallEngine(210, month, day, year, date);
}
uint16_t EngineDecodeDate(int32_t date, uint16_t *month, uint16_t *day, int16_t *year) {
  return CallEngine(211, date, month, day, year);
}
// Seconds and milliseconds share one word: 12:34:56.789 is hour 12, minute 34 and 56789. The
// largest value within a minute, 59999, still fits in 16 bits.
uint16_t EngineEncodeTime(uint16_t hour, uint16_t minute, uint16_t msOfMinute, uint32_t *time) {
  return CallEngine(242, hour, minute, msOfMinute, time);
}
uint16_t EngineEncodeTimestamp(int32_t date, uint32_t time, double *timestamp) {
  return CallEngine(244, date, time, timestamp);
}
// The timestamp goes by value and must stay a double; another type would change how the argument
// is laid out for the engine.
uint16_t EngineDecodeTimestamp(double timestamp, int32_t *date, uint32_t *time) {
  return CallEngine(245, timestamp, date, time);
}

// The record buffer belongs to the caller and links these operations: it is prepared here, filled
// through EnginePutFieldValue and then passed as const to the insert or append.
uint16_t EngineInitialiseRecordBuffer(ENGHandle cursor, void *record) { return CallEngine(221, cursor, record); }
uint16_t EngineInsertRecord(ENGHandle cursor, uint16_t lock, const void *record) {
  return CallEngine(22, cursor, lock, record);
}
uint16_t EngineAppendRecord(ENGHandle cursor, const void *record) { return CallEngine(252, cursor, record); }
// The record comes before the lock word here, the reverse of EngineInsertRecord.
uint16_t EngineModifyRecord(ENGHandle cursor, const void *record, uint16_t releaseLock) {
  return CallEngine(23, cursor, record, releaseLock);
}
uint16_t EngineDeleteRecord(ENGHandle cursor, void *record) { return CallEngine(24, cursor, record); }

// The statement handle written here goes by value to the prepare, bind and execute calls, and by
// address to EngineFreeStatement at the end.
uint16_t EngineAllocateStatement(ENGHandle database, uint16_t language, ENGHandle *statement) {
  return CallEngine(137, database, language, statement);
}
uint16_t EnginePrepareStatementText(ENGHandle statement, const char *text) { return CallEngine(131, statement, text); }
uint16_t EngineExecuteStatement(ENGHandle statement, ENGHandle *cursor) { return CallEngine(132, statement, cursor); }
uint16_t EngineFreeStatement(ENGHandle *statement) { return CallEngine(136, statement); }
// Progress reports of a save reach CordaCB as type 23, where an Esc can answer "stop", so a caller
// must expect the save to end early.
uint16_t EngineSaveStatementResult(ENGHandle statement, ENGHandle cursor, const char *table, const char *driverType,
                                   uint16_t overwrite, uint16_t reserved) {
  return CallEngine(134, statement, cursor, table, driverType, overwrite, reserved);
}
uint16_t EngineBindStatementParameters(ENGHandle statement, uint16_t count, const EngineFieldDescriptor *descriptors,
                                       const void *values) {
  return CallEngine(133, statement, count, descriptors, values);
}
uint16_t EngineOpenStoredProcedureListCursor(ENGHandle database, const char *pattern, uint16_t a, uint16_t b,
                                             ENGHandle *list) {
  return CallEngine(1120, database, pattern, a, b, list);
}
uint16_t EngineOpenStoredProcedureParameterListCursor(ENGHandle database, const char *procedure, uint16_t a,
                                                      uint16_t b, ENGHandle *list) {
  return CallEngine(1121, database, procedure, a, b, list);
}
uint16_t EnginePrepareStoredProcedure(ENGHandle database, const char *procedure, uint16_t count,
                                      const EngineProcedureParameter *descriptors, void *values, ENGHandle *statement) {
  return CallEngine(1122, database, procedure, count, descriptors, values, statement);
}
uint16_t EngineOrdinal830(ENGHandle cursor) { return CallEngine(830, cursor); }
uint16_t EngineOrdinal831(ENGHandle cursor, const void *record) { return CallEngine(831, cursor, record); }
uint16_t EngineOrdinal65(ENGHandle cursor) { return CallEngine(65, cursor); }

uint16_t EngineOpenBLOBField(ENGHandle cursor, const void *record, uint16_t field, uint16_t mode) {
  return CallEngine(100, cursor, record, field, mode);
}
uint16_t EngineGetBLOBSize(ENGHandle cursor, const void *record, uint16_t field, uint32_t *size) {
  return CallEngine(101, cursor, record, field, size);
}
// Offset and count are 32-bit, so a value may exceed 65535 bytes: of 100000 bytes, a second read
// at offset 65536 asks for 34464. Use the count returned in `read`, not the one requested, as the
// amount of valid data.
uint16_t EngineReadBLOBBytes(ENGHandle cursor, const void *record, uint16_t field, uint32_t offset, uint32_t count,
                             void *buffer, uint32_t *read) {
  return CallEngine(102, cursor, record, field, offset, count, buffer, read);
}
uint16_t EngineWriteBLOBBytes(ENGHandle cursor, void *record, uint16_t field, uint32_t offset, uint32_t count,
                              const void *data) {
  return CallEngine(103, cursor, record, field, offset, count, data);
}
uint16_t EngineTruncateBLOB(ENGHandle cursor, void *record, uint16_t field, uint32_t length) {
  return CallEngine(104, cursor, record, field, length);
}
uint16_t EngineFreeBLOBField(ENGHandle cursor, const void *record, uint16_t field) {
  return CallEngine(105, cursor, record, field);
}

uint16_t EngineAcquireTableLock(ENGHandle cursor, uint16_t write) { return CallEngine(60, cursor, write); }
// `all` and `kind` are both 16-bit words, so a swapped pair compiles unnoticed.
uint16_t EngineReleaseTableLock(ENGHandle cursor, uint16_t all, uint16_t kind) {
  return CallEngine(61, cursor, all, kind);
}
uint16_t EngineReleaseRecordLock(ENGHandle cursor, uint16_t all) { return CallEngine(62, cursor, all); }
uint16_t EngineGetLockStatus(ENGHandle cursor, uint16_t *status) { return CallEngine(55, cursor, status); }
// Ordinals 40, 39 and 38 have identical signatures, so only the number decides which list is
// opened. The list handle is a separate one that the caller has to close.
uint16_t EngineOpenTableFamilyListCursor(ENGHandle database, const char *table, const char *driverType,
                                         ENGHandle *list) {
  return CallEngine(40, database, table, driverType, list);
}
uint16_t EngineOpenReferentialIntegrityListCursor(ENGHandle database, const char *table, const char *driverType,
                                                  ENGHandle *list) {
  return CallEngine(39, database, table, driverType, list);
}
uint16_t EngineOpenValidityCheckListCursor(ENGHandle database, const char *table, const char *driverType,
                                           ENGHandle *list) {
  return CallEngine(38, database, table, driverType, list);
}
// This list is opened from a cursor, not from a database and table name like the three above; both
// are plain handles, so the compiler does not catch a mix-up.
uint16_t EngineOpenLockListCursor(ENGHandle cursor, uint16_t a, uint16_t b, ENGHandle *list) {
  return CallEngine(77, cursor, a, b, list);
}

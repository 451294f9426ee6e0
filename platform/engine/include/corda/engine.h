// The C interface of the database engine library (libcorda32.so, the
// system's "CORDA32.DLL"): the by-name entries and the operations built so
// far, each returning a u16 result (codes.h). The system binds operations by
// ordinal (ordinals.h); an operation listed there but not here answers
// kEngNotApplicable with the text "not implemented yet". Handles are 32-bit
// values, never pointers, and 0 is never a valid handle.
#pragma once

#include <cstdint>

#include "platform/engine/include/corda/codes.h"
#include "platform/engine/include/corda/records.h"

typedef uint32_t ENGHandle;

// A callback the system registers (EngineRegisterCallback). The engine fills
// the registered record, calls the function and reads the answer fields
// back. Answers: 0 the engine's default, 1 continue, 2 stop, 3 filled in, 4 yes.
typedef uint32_t EngineCallbackFunction(uint32_t type, uintptr_t clientData, void *record);

#define ENGINE_API extern "C" __attribute__((visibility("default")))

// ---- Library entries (by name) ----
ENGINE_API ENGResult DLLINITFUNCTION(const EngineDllInitRecord *init);
ENGINE_API ENGResult DLLEXITFUNCTION2(const char *tag);
// Interface version 300 only; reads the configuration file and starts the
// initial session with its standard database on the working directory.
ENGINE_API ENGResult QriInitFn(uint16_t version, const EngineEnvironment *environment);
ENGINE_API ENGResult QriExit();

// ---- Sessions ----
ENGINE_API ENGResult EngineStartEngineSession(const char *name, const char *password, ENGHandle *session);
ENGINE_API ENGResult EngineMakeSessionCurrent(ENGHandle session);
ENGINE_API ENGResult EngineGetCurrentSession(ENGHandle *session);
// The initial session cannot be closed (kEngNotApplicable).
ENGINE_API ENGResult EngineCloseEngineSession(ENGHandle session);
ENGINE_API ENGResult EngineAddPasswordCurrentSession(const char *password);
ENGINE_API ENGResult EngineRemovePasswordFromCurrentSession(const char *password);
// The current session's lock-retry wait in seconds.
ENGINE_API ENGResult EngineOrdinal79(uint16_t seconds);
ENGINE_API ENGResult EngineOrdinal125(EngineSessionInfo *info);
// The owner of a database handle; kind 2 = its session.
ENGINE_API ENGResult EngineGetDatabaseSession(ENGHandle database, uint16_t kind, ENGHandle *owner);

// ---- Configuration, drivers, aliases, standard databases ----
// Kind 4: the current session's standard database.
ENGINE_API ENGResult EngineOrdinal1073(uint16_t kind, const char *name, ENGHandle *database);
ENGINE_API ENGResult EngineGetDatabaseDirectory(ENGHandle database, char *directory /* 261 */);
ENGINE_API ENGResult EngineSetDatabaseDirectory(ENGHandle database, const char *directory);
ENGINE_API ENGResult EngineOrdinal871(ENGHandle database, char *languageDriver /* 32 */);
ENGINE_API ENGResult EngineGetDatabaseDescription(const char *alias, EngineDatabaseDescription *description);
ENGINE_API ENGResult EngineGetDriverDescription(const char *driver, EngineDriverDescription *description);
ENGINE_API ENGResult EngineOpenDriverListCursor(ENGHandle *list);
ENGINE_API ENGResult EngineOpenDatabaseAliasListCursor(ENGHandle *list);
// Builds "\ROOT\NAME\GROUP" and checks that the group exists.
ENGINE_API ENGResult EngineOpenConfigurationEntry(uint32_t reserved, const char *root, const char *name,
                                                  const char *group, char *path /* 261 */);
// The group's entries: at most kConfigEntriesMax descriptors and
// kConfigValuesBytes of NUL-terminated value texts.
ENGINE_API ENGResult EngineReadConfigurationEntry(uint32_t reserved, const char *path, uint16_t *count,
                                                  EngineFieldDescriptor *descriptors, char *values);

// ---- Cursors: list cursors and table cursors ----
ENGINE_API ENGResult EngineCloseHandle(ENGHandle *handle);
ENGINE_API ENGResult EngineMoveCursorBeginning(ENGHandle cursor);
ENGINE_API ENGResult EngineMoveCursorEnd(ENGHandle cursor);
ENGINE_API ENGResult EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record,
                                           EngineRecordProperties *properties);
ENGINE_API ENGResult EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record,
                                            EngineRecordProperties *properties);
ENGINE_API ENGResult EngineGetRecordCount(ENGHandle cursor, uint32_t *count);

// ---- Koral tables ----
// Creates a table from the descriptor (indexes and protection not yet).
ENGINE_API ENGResult EngineCreateTable(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor *descriptor);
// openMode 0 read-write / 1 read-only; shareMode 0 shared / 1 exclusive;
// translationMode 0 physical field types / 2 logical; indexSelector 0xFFFF
// opens no index files at all.
ENGINE_API ENGResult EngineOpenTableCursor(ENGHandle database, const char *table, const char *driverType,
                                           const char *indexName, const char *tagName, uint16_t indexSelector,
                                           uint16_t openMode, uint16_t shareMode, uint32_t translationMode,
                                           uint16_t unidirectional, const void *optionalParameters, ENGHandle *cursor);
ENGINE_API ENGResult EngineGetCursorProperties(ENGHandle cursor, EngineCursorProperties *properties);
ENGINE_API ENGResult EngineGetFieldDescriptors(ENGHandle cursor, EngineFieldDescriptor *descriptors);
ENGINE_API ENGResult EngineFetchCurrentRecord(ENGHandle cursor, uint16_t lock, void *record,
                                              EngineRecordProperties *properties);
ENGINE_API ENGResult EngineFetchRecordAtRelativeDistance(ENGHandle cursor, int32_t distance, uint16_t lock,
                                                         void *record, EngineRecordProperties *properties);
// The records visible through the cursor (deleted ones hidden or not).
ENGINE_API ENGResult EngineGetRecordCount883(ENGHandle cursor, uint32_t *count);
ENGINE_API ENGResult EngineRefreshCursor(ENGHandle cursor);
// Flush: the table's changes written and made durable.
ENGINE_API ENGResult EngineOrdinal65(ENGHandle cursor);
// Re-reads the current record.
ENGINE_API ENGResult EngineOrdinal69(ENGHandle cursor, void *record);
// Positions on a sequence number / a physical record number.
ENGINE_API ENGResult EngineOrdinal222(ENGHandle cursor, uint32_t sequenceNumber);
ENGINE_API ENGResult EngineOrdinal239(ENGHandle cursor, uint32_t recordNumber);
ENGINE_API ENGResult EngineCloneCursor(ENGHandle cursor, uint16_t readOnly, uint16_t unidirectional, ENGHandle *clone);
// A field map: the cursor presents the described fields (by name, else by
// number) in the types given; 0 removes it.
ENGINE_API ENGResult EngineOrdinal257(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors);
// The cursor's database name and driver type (32 bytes each).
ENGINE_API ENGResult EngineOrdinal866(ENGHandle cursor, char *databaseName, char *driverType);
// The 32-byte table header, and its rewrite where only byte 13 may differ.
ENGINE_API ENGResult EngineOrdinal872(ENGHandle cursor, void *header, uint16_t size);
ENGINE_API ENGResult EngineOrdinal873(ENGHandle cursor, const void *header, uint16_t size);
// ---- Table families, lists and names (Koral) ----
// Copies the family (table, memo file, production index) under a table read lock.
ENGINE_API ENGResult EngineCopyTable(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                                     const char *destination);
// Renames / deletes the family; nobody may have the table open (0x2803).
ENGINE_API ENGResult EngineRenameTable(ENGHandle database, const char *oldName, const char *driverType,
                                       const char *newName);
ENGINE_API ENGResult EngineDeleteTable(ENGHandle database, const char *table, const char *driverType);
// No records left (exclusive use): by a cursor, or by name when cursor is 0.
ENGINE_API ENGResult EngineEmptyTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType);
// List cursors of EngineFamilyListRecord and EngineTableListRecord.
ENGINE_API ENGResult EngineOpenTableFamilyListCursor(ENGHandle database, const char *table, const char *driverType,
                                                     ENGHandle *list);
ENGINE_API ENGResult EngineOpenTableListCursor(ENGHandle database, uint16_t extended, uint16_t systemTables,
                                               const char *pattern, ENGHandle *list);
// The driver's field types (EngineFieldType), table types (EngineTableType) and index types (EngineIndexType).
ENGINE_API ENGResult EngineOpenFieldTypeListCursorFor(const char *driverName, uint16_t reserved, ENGHandle *list);
ENGINE_API ENGResult EngineOrdinal84(const char *driverName, ENGHandle *list);
ENGINE_API ENGResult EngineOrdinal85(const char *driverName, const char *tableType, EngineTableType *record);
ENGINE_API ENGResult EngineOrdinal88(const char *driverName, ENGHandle *list);
// Checks field definitions for a create and normalises them in place (0x2734, context 4).
ENGINE_API ENGResult EngineOrdinal879(const EngineDriverDescription *driver, uint16_t count,
                                      EngineFieldDescriptor *fields, const char *languageDriver, uint16_t reserved);
// Checks and normalises a name: kind 0 table, 1 field, 2 index file, 3 tag (0x2703).
ENGINE_API ENGResult EngineOrdinal880(const char *driverType, const char *text, char *out, uint16_t kind,
                                      const char *languageDriver);

// ---- Locks of a cursor's family (the cursor and its clones) ----
// write 1 / 0 read; 0x2805 when another family holds a conflicting lock.
ENGINE_API ENGResult EngineAcquireTableLock(ENGHandle cursor, uint16_t write);
// 0x2808 when no table lock is held.
ENGINE_API ENGResult EngineReleaseTableLock(ENGHandle cursor, uint16_t all, uint16_t lockType);
// all 0: the current record's lock; 1: every record lock (0x2808 when none).
ENGINE_API ENGResult EngineReleaseRecordLock(ENGHandle cursor, uint16_t all);
// The current record: 0 unlocked, 1 locked by this family, 2 by another.
ENGINE_API ENGResult EngineGetLockStatus(ENGHandle cursor, uint16_t *status);
// A list cursor of EngineLockListRecord, one per lock of the family.
ENGINE_API ENGResult EngineOpenLockListCursor(ENGHandle cursor, uint16_t, uint16_t, ENGHandle *list);
// The language driver a Paradox table's header names (driver type "PARADOX"
// or none; the table relative to the session's standard database).
ENGINE_API ENGResult EngineOrdinal832(const char *driverType, const char *table, char *languageDriver);
// List cursors of a table's validity checks (EngineValidityCheck, one per
// field with checks) and of its referential-integrity links
// (EngineReferentialIntegrity); Koral tables have none.
ENGINE_API ENGResult EngineOpenValidityCheckListCursor(ENGHandle database, const char *table, const char *driverType,
                                                       ENGHandle *list);
ENGINE_API ENGResult EngineOpenReferentialIntegrityListCursor(ENGHandle database, const char *table,
                                                              const char *driverType, ENGHandle *list);
// Takes exclusive use of a Paradox table for the session (before its
// password changes) and gives it up again (0x2A04 when not taken).
ENGINE_API ENGResult EngineClaimParadoxTable(ENGHandle database, const char *table, const char *driverType);
ENGINE_API ENGResult EngineReleaseParadoxTable(ENGHandle database, const char *table, const char *driverType);
// Integrity link n (from 1) of a Paradox cursor's table.
ENGINE_API ENGResult EngineOrdinal1098(ENGHandle cursor, uint16_t link, EngineReferentialIntegrity *record);
ENGINE_API ENGResult EngineGetCursorLanguageDriver(ENGHandle cursor, EngineLanguageDriverDescriptor **descriptor);

// Records: a buffer is the stored record (deletion byte, then the fields).
ENGINE_API ENGResult EngineInitialiseRecordBuffer(ENGHandle cursor, void *record);
ENGINE_API ENGResult EngineGetFieldValue(ENGHandle cursor, int16_t field, const void *record, void *dest,
                                         uint16_t *blank);
// A null source stores a blank value.
ENGINE_API ENGResult EnginePutFieldValue(ENGHandle cursor, int16_t field, void *record, const void *source);
ENGINE_API ENGResult EngineOrdinal224(ENGHandle cursor, int16_t field, const void *value, uint16_t *flag);
ENGINE_API ENGResult EngineAppendRecord(ENGHandle cursor, const void *record);
ENGINE_API ENGResult EngineInsertRecord(ENGHandle cursor, uint16_t lock, const void *record);
// Appends count consecutive records.
ENGINE_API ENGResult EngineOrdinal49(ENGHandle cursor, uint16_t count, const void *records);
ENGINE_API ENGResult EngineModifyRecord(ENGHandle cursor, const void *record, uint16_t releaseLock);
ENGINE_API ENGResult EngineDeleteRecord(ENGHandle cursor, void *record);
// Recalls the current deleted record.
ENGINE_API ENGResult EngineOrdinal830(ENGHandle cursor);
// Inserts a record at the current position (exclusive use).
ENGINE_API ENGResult EngineOrdinal831(ENGHandle cursor, const void *record);
// Bookmarks: 8 bytes, the record number and the table's incarnation.
ENGINE_API ENGResult EngineGetBookmark(ENGHandle cursor, void *bookmark);
ENGINE_API ENGResult EngineGoBookmark(ENGHandle cursor, const void *bookmark);
// -1, 0, 1 in record order; 2 when they cannot be compared.
ENGINE_API ENGResult EngineCompareBookmarks(ENGHandle cursor, const void *first, const void *second, int16_t *result);

// BLOBs (memo, binary and OLE fields).
// mode 0 read-write, 1 read-only.
ENGINE_API ENGResult EngineOpenBLOBField(ENGHandle cursor, const void *record, uint16_t field, uint16_t mode);
ENGINE_API ENGResult EngineGetBLOBSize(ENGHandle cursor, const void *record, uint16_t field, uint32_t *size);
ENGINE_API ENGResult EngineReadBLOBBytes(ENGHandle cursor, const void *record, uint16_t field, uint32_t offset,
                                         uint32_t count, void *buffer, uint32_t *read);
ENGINE_API ENGResult EngineWriteBLOBBytes(ENGHandle cursor, void *record, uint16_t field, uint32_t offset,
                                          uint32_t count, const void *data);
ENGINE_API ENGResult EngineTruncateBLOB(ENGHandle cursor, void *record, uint16_t field, uint32_t length);
// Field 0 frees every open BLOB of the cursor.
ENGINE_API ENGResult EngineFreeBLOBField(ENGHandle cursor, const void *record, uint16_t field);

// ---- Indexes, keys, ranges ----
// Single-index files (.ndx) opened on a table, the controlling order, key
// seeks and key ranges. A key argument is the key's bytes, or a record
// buffer when keyIsRecord is set; a partial length compares that many bytes
// of a character key.
ENGINE_API ENGResult EngineOpenIndex(ENGHandle cursor, const char *indexName, uint16_t reserved);
ENGINE_API ENGResult EngineCloseIndex(ENGHandle cursor, const char *indexName, uint16_t reserved);
// No names: natural order. keepCurrent stays on the current record.
ENGINE_API ENGResult EngineSwitchCursorIndex(ENGHandle cursor, const char *indexName, const char *tagName,
                                             uint16_t indexId, uint16_t keepCurrent);
// n = 0 the current order, 1... the open indexes in engine order.
ENGINE_API ENGResult EngineGetIndexDescription(ENGHandle cursor, uint16_t n, EngineIndexDescription *description);
// Every description at once (as many as the cursor properties' index count).
ENGINE_API ENGResult EngineOrdinal1067(ENGHandle cursor, EngineIndexDescription *descriptions);
// The order number of an index (no names: the current one; 0 natural order).
ENGINE_API ENGResult EngineOrdinal238(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t indexId,
                                      uint16_t *orderNumber);
// 0 when a field-key index has the field (from 1) as its key, else kEngIndexNotFound.
ENGINE_API ENGResult EngineOrdinal237(ENGHandle cursor, uint16_t field, uint16_t koral);
// Creates an index file from the description on the cursor's table and opens it.
ENGINE_API ENGResult EngineAddIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                                    const EngineIndexDescription *description, char *keyViolationTable,
                                    uint16_t direct);
// Closes (when open) and deletes an index file.
ENGINE_API ENGResult EngineDeleteIndex(ENGHandle database, ENGHandle cursor, const char *table,
                                       const char *driverType, const char *indexName, const char *tagName,
                                       uint16_t indexId, uint16_t direct);
// Rebuilds every open index of the table (exclusive use).
ENGINE_API ENGResult EngineRegenerateAllIndexes(ENGHandle cursor);
// PACK: drops deleted records, rewrites the memo file with live values and
// rebuilds every open index (exclusive use).
ENGINE_API ENGResult EnginePackTable(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                                     uint16_t rebuildIndexes);
// ZAP: removes every record, empties the memo file and every index.
ENGINE_API ENGResult EngineEmptyTable(ENGHandle database, ENGHandle cursor, const char *table,
                                      const char *driverType);
ENGINE_API ENGResult EngineExtractKeyFromRecord(ENGHandle cursor, const void *record, void *key);
// Both bounds absent with no key fields: an empty range.
ENGINE_API ENGResult EngineSetKeyRange(ENGHandle cursor, uint16_t keyIsRecord, uint16_t lowFields,
                                       uint16_t lowLength, const void *lowKey, uint16_t lowIncluded,
                                       uint16_t highFields, uint16_t highLength, const void *highKey,
                                       uint16_t highIncluded);
ENGINE_API ENGResult EngineResetKeyRange(ENGHandle cursor);
// Mode 0 and 1: just before the first equal key (kEngNoEqualKey, cursor
// unchanged, when none); mode 2: just before the first key at or after it
// (kEngEndOfCursor, cursor at the end, when none).
ENGINE_API ENGResult EnginePositionCursorOnKey(ENGHandle cursor, uint16_t mode, uint16_t keyIsRecord, uint16_t fields,
                                               uint16_t partialLength, const void *key);
// Seeks an equal key and reads its record; kEngRecordGone when there is none
// (the cursor then stands before the next greater key).
ENGINE_API ENGResult EngineOrdinal254(ENGHandle cursor, uint16_t keyIsRecord, uint16_t fields, uint16_t length,
                                      const void *key, void *record);
// The current record's key against a key: -1, 0 or 1.
ENGINE_API ENGResult EngineOrdinal253(ENGHandle cursor, const void *key, uint16_t reserved, uint16_t fields,
                                      uint16_t length, int16_t *comparison);

// ---- Type translation and value converters ----
// A converter for one field pair: turns the source field's bytes (as its
// record buffer holds them) into the destination field's bytes. Answers 0,
// or 0x2723 when the value does not fit the destination. Engine-owned; valid
// until QriExit.
typedef uint16_t EngineFieldConvertFunction(void *context, const void *source, void *destination);
struct EngineFieldConverter {
  EngineFieldConvertFunction *convert;
  void *context;
};
// Whether logical type a (the type word of fieldA) converts to b: 0 yes, 0x2A04 no.
ENGINE_API ENGResult EngineOrdinal129(uint32_t, const EngineFieldDescriptor *fieldA, uint32_t,
                                      const EngineFieldDescriptor *fieldB, uint32_t, uint16_t);
// The converter for a field pair (drivers "KORAL"/"PARADOX", language
// drivers by name or none); noConversion 1 when the bytes can be copied.
ENGINE_API ENGResult EngineOrdinal1053(const char *sourceDriver, const char *sourceLanguageDriver,
                                       const EngineFieldDescriptor *source, const char *destinationDriver,
                                       const char *destinationLanguageDriver,
                                       const EngineFieldDescriptor *destination,
                                       const EngineFieldConverter **converter, uint16_t *noConversion);
// Each field as the destination driver's nearest field (a null or empty
// driver: the generic logical types).
ENGINE_API ENGResult EngineTranslateFieldDescriptorsBetweenDrivers(const char *sourceDriver, uint16_t count,
                                                                   const EngineFieldDescriptor *source,
                                                                   const char *destinationDriver, uintptr_t options,
                                                                   EngineFieldDescriptor *destination, uint16_t);
// One field from another driver; keepSizes keeps a fixed-decimal number's width and places.
ENGINE_API ENGResult EngineOrdinal1079(const char *sourceDriver, uint16_t count, const EngineFieldDescriptor *source,
                                       const char *destinationDriver, EngineFieldDescriptor *result, uint16_t,
                                       uint16_t keepSizes);

// ---- Data movement ----
// Moves the source's visible records (from its current record) into the
// destination: mode 0 append, 1 update, 2 append or update, 3 delete the
// matching records, 4 copy (the destination, given by description, made
// anew with the source's structure). A table given by description (and not
// by cursor) is opened for the move. map: per destination field the source
// field, 0 for none; none at all takes fields by position. Update and delete
// match by the named index, else the destination's controlling one.
// Problem, key-violation and changed records go to the tables named in the
// buffers (261 bytes; empty: the engine's own names, written back; null: not
// kept). recordCount: in the limit (0 all), out the records moved.
ENGINE_API ENGResult EngineBatchMove(const EngineBatchTable *sourceTable, ENGHandle source,
                                     const EngineBatchTable *destinationTable, ENGHandle destination, uint16_t mode,
                                     uint16_t mapCount, const uint16_t *map, const char *indexName,
                                     const char *tagName, uint16_t indexId, char *keyViolationTable,
                                     char *problemTable, char *changedTable, uint32_t *problemCount,
                                     uint32_t *keyViolationCount, uint32_t *changedCount, uint16_t abortOnProblem,
                                     uint16_t abortOnKeyViolation, uint32_t *recordCount, uint16_t transliterate);

// Restructures a table: fields (operations 0 keep, 1 add, 3 change, 4 drop;
// a kept or changed field names its former number), indexes, options, the
// pack flag. With saveAs the new table is made under that name and the old
// one left; without, it replaces the old one, and with keepBackups set
// (Koral tables) the old members stay beside it as backups (".DBK" table,
// ".MBK" memo file, ".TBK" production index), renamed under the same journal
// as the new ones. Values that do not fit go to the problem table (buffers
// as EngineBatchMove's).
ENGINE_API ENGResult EngineRestructureTable(ENGHandle database, uint16_t count, const EngineTableDescriptor *descriptor,
                                            const char *saveAs, char *keyViolationTable, char *problemTable,
                                            uint16_t keepBackups);

// ---- Dates, times, formats, version ----
// Engine date: days since 0001-01-01 (that day is 1), proleptic Gregorian;
// years 0 to 9999. Time: ms since midnight. Timestamp: ms since 0001-01-01.
ENGINE_API ENGResult EngineEncodeDate(uint16_t month, uint16_t day, int16_t year, int32_t *date);
ENGINE_API ENGResult EngineDecodeDate(int32_t date, uint16_t *month, uint16_t *day, int16_t *year);
ENGINE_API ENGResult EngineEncodeTime(uint16_t hour, uint16_t minute, uint16_t msOfMinute, uint32_t *time);
ENGINE_API ENGResult EngineDecodeTime(uint32_t time, uint16_t *hour, uint16_t *minute, uint16_t *msOfMinute);
ENGINE_API ENGResult EngineEncodeTimestamp(int32_t date, uint32_t time, double *timestamp);
ENGINE_API ENGResult EngineDecodeTimestamp(double timestamp, int32_t *date, uint32_t *time);
ENGINE_API ENGResult EngineGetDateFormat(EngineDateFormat *format);
ENGINE_API ENGResult EngineSetDateFormat(const EngineDateFormat *format);
ENGINE_API ENGResult EngineGetNumberFormat(EngineNumberFormat *format);
ENGINE_API ENGResult EngineSetNumberFormat(const EngineNumberFormat *format);
ENGINE_API ENGResult EngineGetEngineVersionRecord(EngineVersionRecord *version);
ENGINE_API ENGResult EngineOrdinal126(char *text /* 81 */);

// ---- Errors, callbacks, properties ----
ENGINE_API ENGResult EngineGetErrorMessageText(ENGResult code, char *text /* 128 */);
ENGINE_API ENGResult EngineGetErrorContextEntry(uint16_t entry, char *text /* 261 */);
// Returns the code of entry i (1 = the failure itself), 0 past the end.
ENGINE_API ENGResult EngineGetErrorStackEntry(uint16_t entry, int32_t *native, char *text /* 128 */);
ENGINE_API ENGResult EngineRegisterCallback(ENGHandle cursor, uint32_t type, uintptr_t clientData,
                                            uint16_t recordSize, void *record, EngineCallbackFunction *function);
ENGINE_API ENGResult EngineGetProperty(ENGHandle handle, uint32_t id, void *buffer, uint16_t size, uint16_t *length);
// Text properties take a pointer to the text as the value.
ENGINE_API ENGResult EngineSetProperty(ENGHandle handle, uint32_t id, uintptr_t value);

// ---- Language drivers ----
ENGINE_API ENGResult EngineOpenLanguageDriver(const char *name, EngineLanguageDriverDescriptor **descriptor);
ENGINE_API ENGResult EngineCloseLanguageDriver(EngineLanguageDriverDescriptor **descriptor);
// ANSI (1252) to the driver's set; lost counts characters without a mapping.
// A length of 0 converts up to the terminating NUL.
ENGINE_API ENGResult EngineConvertCharactersWithLanguageDriver(const EngineLanguageDriverDescriptor *descriptor,
                                                               char *destination, const char *source,
                                                               uint16_t length, uint16_t *lost);
// The driver's set to ANSI.
ENGINE_API ENGResult EngineConvertCharactersWithLanguageDriver803(const EngineLanguageDriverDescriptor *descriptor,
                                                                  char *destination, const char *source,
                                                                  uint16_t length, uint16_t *lost);
// One character; these return the character, not a result code.
ENGINE_API uint16_t EngineOrdinal806(const EngineLanguageDriverDescriptor *descriptor, uint16_t character);
ENGINE_API uint16_t EngineOrdinal807(const EngineLanguageDriverDescriptor *descriptor, uint16_t character);
// A name from the driver's set to ANSI (1069) and back (1070); a character
// that the other set cannot represent gives kEngInvalidName.
ENGINE_API ENGResult EngineConvertNameLanguageDriver(const char *driver, const char *source, char *destination);
ENGINE_API ENGResult EngineConvertNameFromLanguageDriver(const char *driver, const char *source, char *destination);

// ---- Databases, SQL statements, transactions ----
// Opens an alias: STANDARD (a directory), SQLITE (a database file) or PGSQL
// (a server from the alias's CONNINFO; the login from the parameters
// "USER NAME" and "PASSWORD", else the password argument and the alias's
// DB OPEN user name).
ENGINE_API ENGResult EngineOpenDatabase(const char *alias, const char *type, uint16_t mode, uint16_t shareMode,
                                        const char *password, uint16_t paramCount,
                                        const EngineFieldDescriptor *params, const char *paramValues,
                                        ENGHandle *database);
ENGINE_API ENGResult EngineCloseDatabase(ENGHandle *database);
// language 2 = SQL.
ENGINE_API ENGResult EngineAllocateStatement(ENGHandle database, uint16_t language, ENGHandle *statement);
ENGINE_API ENGResult EnginePrepareStatementText(ENGHandle statement, const char *text);
// "?" markers in order: type @34, value offset @42, length @44, offset of an
// i32 null indicator (-1 null) @46 of each descriptor, over the value record.
ENGINE_API ENGResult EngineBindStatementParameters(ENGHandle statement, uint16_t count,
                                                   const EngineFieldDescriptor *descriptors, const void *values);
// A query gives an answer cursor; other statements give 0.
ENGINE_API ENGResult EngineExecuteStatement(ENGHandle statement, ENGHandle *cursor);
ENGINE_API ENGResult EngineFreeStatement(ENGHandle *statement);
// Writes an answer into a new table of the driver (KORAL), replacing one of that name.
ENGINE_API ENGResult EngineSaveStatementResult(ENGHandle statement, ENGHandle cursor, const char *table,
                                               const char *driverType, uint16_t overwrite, uint16_t reserved);
ENGINE_API ENGResult EngineExecuteSQLTextDirectly(ENGHandle database, uint16_t language, const char *text,
                                                  ENGHandle *cursor);
// isolation 0/1/2; inner levels are savepoints. how: 0 commit, 2 roll back.
ENGINE_API ENGResult EngineBeginTransaction(ENGHandle database, uint16_t isolation, ENGHandle *transaction);
ENGINE_API ENGResult EngineEndTransaction(ENGHandle database, ENGHandle transaction, uint16_t how);
// Stored procedures of a server: a list of EngineProcedureListRecords, a
// procedure's EngineProcedureParameters, and a prepared call whose runs
// (EngineExecuteStatement) read the inputs from the value record and write
// the outputs back there.
ENGINE_API ENGResult EngineOpenStoredProcedureListCursor(ENGHandle database, const char *pattern, uint16_t, uint16_t,
                                                         ENGHandle *list);
ENGINE_API ENGResult EngineOpenStoredProcedureParameterListCursor(ENGHandle database, const char *procedure,
                                                                  uint16_t, uint16_t, ENGHandle *list);
ENGINE_API ENGResult EnginePrepareStoredProcedure(ENGHandle database, const char *procedure, uint16_t count,
                                                  const EngineProcedureParameter *descriptors, void *values,
                                                  ENGHandle *statement);
// Cached updates on a cursor: 1162 installs the engine's layer (the handle
// stays), 1163 removes it, 1164 applies the pending changes (3), forgets the
// applied ones (0) or abandons the pending ones (1).
ENGINE_API ENGResult EngineOrdinal1162(ENGHandle *cursor);
ENGINE_API ENGResult EngineOrdinal1163(ENGHandle *cursor);
ENGINE_API ENGResult EngineOrdinal1164(ENGHandle cursor, uint16_t mode);
// Forgets what the engine knows of a server table's columns and keys.
ENGINE_API ENGResult EngineOrdinal1229(ENGHandle database, const char *table);

// Sorts the records visible through sourceCursor (or, when it is 0, the
// table sourceTable, which the engine opens itself) by keyCount key fields
// (table field numbers from 1; per key a case-insensitive and a descending
// flag, either array may be null) into a new table of the source's driver
// named target, or, with no target, back over the source (which must be
// open exclusively). kEngTableExists when the target exists.
ENGINE_API ENGResult EngineOrdinal865(ENGHandle database, const char *sourceTable, ENGHandle sourceCursor,
                                      const char *target, uint16_t keyCount, const uint16_t *fields,
                                      const uint16_t *caseInsensitive, const uint16_t *descending);

// Replaces a table by a new one made beside it, so that a copy or a sort
// onto a table already there leaves it whole or replaced, never half made.
// Step 0 writes into scratchName (261 bytes) the name of a scratch table to
// create and fill, and makes the table's next open remove that scratch
// should the process die first (refused while any cursor has the table
// open); step 1 puts the scratch family in the table's place, the old
// family's files going; step 2 removes the scratch family.
ENGINE_API ENGResult EngineReplaceTable(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                                        char *scratchName);

// ---- The security system (DBSYSTEM.DB) and table rights ----
// Creates the security database with its administrator password (flag 1).
ENGINE_API ENGResult EngineOrdinal382(const char *systemPath, const char *adminPassword, uint16_t flag);
// Opens it: without a password for user access, with the administrator's
// for administrator access (kEngAdminLogonRequired when wrong).
ENGINE_API ENGResult EngineOrdinal383(const char *systemPath, const char *adminPassword, ENGHandle *system);
// Checks a logon against the current session's system path (kEngLogonFailed).
ENGINE_API ENGResult EngineOrdinal384(const char *group, const char *user, const char *password);
// Changes the user of the record's name; flag 1: the password too (empty keeps it).
ENGINE_API ENGResult EngineOrdinal385(ENGHandle system, const EngineSystemUser *user, uint16_t flag);
// User by number (from 1); the password comes back empty.
ENGINE_API ENGResult EngineGetEngineSystemUserRecord(ENGHandle system, uint16_t number, EngineSystemUser *user);
ENGINE_API ENGResult EnginePutEngineSystemUserRecord(ENGHandle system, const EngineSystemUser *user);
// Deletes the user of the record's name (kEngRecordGone when there is
// none); the user's group keeps its key, so tables it owns stay readable
// to the group's other and later users.
ENGINE_API ENGResult EngineDeleteEngineSystemUser(ENGHandle system, const EngineSystemUser *user);
// The system value: 1 when the program asks for a user logon at start-up.
ENGINE_API ENGResult EngineOrdinal388(ENGHandle system, uint16_t value);
ENGINE_API ENGResult EngineOrdinal389(ENGHandle system, uint16_t *value);
// Writes (protecting the table when it is not yet) and reads a table's rights.
ENGINE_API ENGResult EngineOrdinal390(ENGHandle system, const char *table, const EngineTableRights *rights);
ENGINE_API ENGResult EngineOrdinal391(ENGHandle system, const char *table, EngineTableRights *rights);
ENGINE_API ENGResult EngineReleaseEngineSystemHandle(ENGHandle system);

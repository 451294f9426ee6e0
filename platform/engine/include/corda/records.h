// The records the engine exchanges with the system, in the layouts the
// calling layers read by offset. Records without pointers are byte-exact and
// every offset a caller uses is asserted; records that carry pointers keep
// their field order with native pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Passed to DLLINITFUNCTION by the binder: packed, native pointers.
struct EngineDllInitRecord {
  uint16_t version;  // 1
  const char *libraryName;
  const char *tag;
};

// The environment record of QriInitFn (588 bytes).
struct EngineEnvironment {
  char workingDirectory[261];
  char configurationFile[261];  // OEM; empty: velmora-engine.cfg in the settings directory
  uint16_t forceLocalInit;
  char languageDriver[32];
  char clientName[32];
};
static_assert(offsetof(EngineEnvironment, configurationFile) == 261);
static_assert(offsetof(EngineEnvironment, forceLocalInit) == 522);
static_assert(offsetof(EngineEnvironment, languageDriver) == 524);
static_assert(offsetof(EngineEnvironment, clientName) == 556);
static_assert(sizeof(EngineEnvironment) == 588);

// The current session's information (EngineOrdinal125, 564 bytes); callers
// read only the lock-retry wait.
struct EngineSessionInfo {
  char name[32];
  uint16_t openDatabases;
  uint16_t openCursors;
  uint16_t sessionNumber;
  int16_t lockRetryWait;
  uint8_t reserved[524];
};
static_assert(offsetof(EngineSessionInfo, lockRetryWait) == 38);
static_assert(sizeof(EngineSessionInfo) == 564);

// An alias (EngineGetDatabaseDescription; also the alias list's records).
struct EngineDatabaseDescription {
  char name[64];
  char description[261];  // the path, or the connection text without password
  char driverType[32];    // "STANDARD", "SQLITE", "PGSQL", "ODBC"
};
static_assert(offsetof(EngineDatabaseDescription, description) == 64);
static_assert(offsetof(EngineDatabaseDescription, driverType) == 325);
static_assert(sizeof(EngineDatabaseDescription) == 357);

// A driver (EngineGetDriverDescription).
struct EngineDriverDescription {
  char name[32];
  char description[32];
  uint16_t category;  // 1 file-based, 3 SQL server
  uint16_t nameRules;
  uint8_t reserved1[2];
  char databaseType[32];
  uint8_t reserved2[8];
  uint16_t loginNeeded;
  uint8_t reserved3[12];
  uint16_t neverUniqueByFlag;
  uint8_t reserved4[2];
};
static_assert(offsetof(EngineDriverDescription, category) == 64);
static_assert(offsetof(EngineDriverDescription, nameRules) == 66);
static_assert(offsetof(EngineDriverDescription, databaseType) == 70);
static_assert(offsetof(EngineDriverDescription, loginNeeded) == 110);
static_assert(offsetof(EngineDriverDescription, neverUniqueByFlag) == 124);
static_assert(sizeof(EngineDriverDescription) == 128);

// The driver list's records.
struct EngineDriverListRecord {
  char name[32];
};

// The 62-byte descriptor shape shared by field descriptors, configuration
// entries and database-open parameters; configuration entries use the name
// and the value offset only.
struct EngineFieldDescriptor {
  uint16_t number;
  char name[32];
  uint16_t type;
  uint16_t subtype;
  int16_t units1;
  int16_t units2;
  uint16_t offset;  // configuration entries: offset of the value text
  uint16_t length;
  uint16_t nullOffset;
  uint16_t checkState;
  uint8_t reserved[2];
  uint32_t rights;
  uint8_t reserved2[6];
};
static_assert(offsetof(EngineFieldDescriptor, name) == 2);
static_assert(offsetof(EngineFieldDescriptor, type) == 34);
static_assert(offsetof(EngineFieldDescriptor, units1) == 38);
static_assert(offsetof(EngineFieldDescriptor, offset) == 42);
static_assert(offsetof(EngineFieldDescriptor, length) == 44);
static_assert(offsetof(EngineFieldDescriptor, nullOffset) == 46);
static_assert(offsetof(EngineFieldDescriptor, checkState) == 48);
static_assert(offsetof(EngineFieldDescriptor, rights) == 52);
static_assert(sizeof(EngineFieldDescriptor) == 62);

// What a fetch reports about the record it read (14 bytes).
struct EngineRecordProperties {
  uint32_t sequenceNumber;
  uint32_t recordNumber;
  uint16_t flags;  // 1 = locked by this cursor family
  uint8_t reserved[2];
  uint16_t deleted;
};
static_assert(offsetof(EngineRecordProperties, recordNumber) == 4);
static_assert(offsetof(EngineRecordProperties, flags) == 8);
static_assert(offsetof(EngineRecordProperties, deleted) == 12);
static_assert(sizeof(EngineRecordProperties) == 14);

// Capacity of EngineReadConfigurationEntry's buffers.
constexpr int kConfigEntriesMax = 32;
constexpr int kConfigValuesBytes = 4096;

// The version record (EngineGetEngineVersionRecord).
struct EngineVersionRecord {
  uint16_t major;
  uint16_t minor;
  uint16_t interfaceLevel;  // 300
  int32_t buildDate;        // engine date
  uint32_t buildTime;       // ms since midnight
};
static_assert(offsetof(EngineVersionRecord, buildDate) == 6);
static_assert(offsetof(EngineVersionRecord, buildTime) == 10);
static_assert(sizeof(EngineVersionRecord) == 14);

// Date format (EngineGetDateFormat / EngineSetDateFormat).
struct EngineDateFormat {
  char separator[4];
  uint8_t order;  // 0 MDY, 1 DMY, 2 YMD
  uint8_t reserved;
  uint16_t fourDigitYear;
  uint16_t yearBiased;
  uint16_t leadingZeroMonth;
  uint16_t leadingZeroDay;
};
static_assert(offsetof(EngineDateFormat, order) == 4);
static_assert(offsetof(EngineDateFormat, fourDigitYear) == 6);
static_assert(offsetof(EngineDateFormat, leadingZeroDay) == 12);
static_assert(sizeof(EngineDateFormat) == 14);

// Number format (EngineGetNumberFormat / EngineSetNumberFormat).
struct EngineNumberFormat {
  char decimalSeparator;
  char thousandsSeparator;
  uint8_t decimals;
  uint8_t leadingZero;
};
static_assert(sizeof(EngineNumberFormat) == 4);

// A language driver as the engine hands it out (also the system's locale
// descriptor layout, 186 bytes).
struct EngineLanguageDriverDescriptor {
  uint16_t id;
  char name[52];
  char description[20];
  uint32_t localeHandle;  // the language-driver library's handle
  uint8_t reserved1[2];
  uint16_t infoValue;
  uint16_t collation;     // 0 binary, 1 linguistic
  uint8_t reserved2[2];
  uint16_t platform;      // 1 DOS, 2 Windows
  uint16_t codePage;
  uint8_t reserved3[96];
};
static_assert(offsetof(EngineLanguageDriverDescriptor, name) == 2);
static_assert(offsetof(EngineLanguageDriverDescriptor, description) == 54);
static_assert(offsetof(EngineLanguageDriverDescriptor, localeHandle) == 74);
static_assert(offsetof(EngineLanguageDriverDescriptor, infoValue) == 80);
static_assert(offsetof(EngineLanguageDriverDescriptor, collation) == 82);
static_assert(offsetof(EngineLanguageDriverDescriptor, platform) == 86);
static_assert(offsetof(EngineLanguageDriverDescriptor, codePage) == 88);
static_assert(sizeof(EngineLanguageDriverDescriptor) == 186);

// ---- Cursors, indexes and lists ----

// Cursor properties (EngineGetCursorProperties, 400 bytes).
struct EngineCursorProperties {
  char tableName[261];
  uint8_t reserved1[2];
  char driverType[32];
  uint16_t fields;
  uint8_t reserved2[2];
  uint16_t recordSize;
  uint8_t reserved3[2];
  uint16_t indexes;
  uint16_t validityChecks;
  uint16_t referentialLinks;
  uint16_t bookmarkSize;
  uint8_t reserved4[2];
  uint32_t openMode;   // 1 read-only
  uint32_t shareMode;  // 1 exclusive
  uint16_t controllingIndex;
  int16_t numbering;   // 0 physical, 1 sequence, -2 none
  uint16_t softDelete;
  uint16_t answerNotLive;
  uint8_t reserved5[2];
  uint32_t translationMode;
  uint8_t reserved6[14];
  uint16_t codePage;
  uint16_t tableLevel;
  char languageDriver[32];
  uint16_t rights;     // 31 = all
  uint16_t protectedTable;
  uint8_t reserved7[4];
  uint16_t queryAnswer;
  uint8_t reserved8[5];
};
static_assert(offsetof(EngineCursorProperties, driverType) == 263);
static_assert(offsetof(EngineCursorProperties, fields) == 295);
static_assert(offsetof(EngineCursorProperties, recordSize) == 299);
static_assert(offsetof(EngineCursorProperties, indexes) == 303);
static_assert(offsetof(EngineCursorProperties, validityChecks) == 305);
static_assert(offsetof(EngineCursorProperties, referentialLinks) == 307);
static_assert(offsetof(EngineCursorProperties, bookmarkSize) == 309);
static_assert(offsetof(EngineCursorProperties, openMode) == 313);
static_assert(offsetof(EngineCursorProperties, shareMode) == 317);
static_assert(offsetof(EngineCursorProperties, controllingIndex) == 321);
static_assert(offsetof(EngineCursorProperties, numbering) == 323);
static_assert(offsetof(EngineCursorProperties, softDelete) == 325);
static_assert(offsetof(EngineCursorProperties, answerNotLive) == 327);
static_assert(offsetof(EngineCursorProperties, translationMode) == 331);
static_assert(offsetof(EngineCursorProperties, codePage) == 349);
static_assert(offsetof(EngineCursorProperties, tableLevel) == 351);
static_assert(offsetof(EngineCursorProperties, languageDriver) == 353);
static_assert(offsetof(EngineCursorProperties, rights) == 385);
static_assert(offsetof(EngineCursorProperties, protectedTable) == 387);
static_assert(offsetof(EngineCursorProperties, queryAnswer) == 393);
static_assert(sizeof(EngineCursorProperties) == 400);

// A table to create or restructure (EngineCreateTable, EngineRestructureTable).
// It holds pointers, so its size is native; the field order and meaning are
// those of the 682-byte record callers fill.
struct EngineTableDescriptor {
  char tableName[261];
  char driverType[32];
  char unused1[261];
  char unused2[32];
  char password[32];
  uint16_t protectedTable;
  uint16_t packFlag;
  uint16_t fieldCount;
  const uint32_t *fieldOperations;
  const EngineFieldDescriptor *fields;
  uint16_t indexCount;
  const uint32_t *indexOperations;
  const void *indexes;
  uint16_t securityCount;
  const uint32_t *securityOperations;
  const void *securityRecords;
  uint16_t validityCheckCount;
  const uint32_t *validityCheckOperations;
  const void *validityChecks;
  uint16_t referentialCount;
  const uint32_t *referentialOperations;
  const void *referentialLinks;
  uint16_t optionCount;
  const EngineFieldDescriptor *options;  // name, value offset and length
  const char *optionData;                 // decimal texts
};

// An index (EngineGetIndexDescription, 893 bytes).
struct EngineIndexDescription {
  char indexName[261];
  uint8_t reserved1[2];
  char tagName[32];
  uint8_t reserved2[32];
  uint16_t primary;
  uint16_t unique;
  uint16_t descending;
  uint16_t maintained;
  uint16_t subset;
  uint16_t expression;
  uint16_t keyLength;
  uint16_t keyFieldCount;
  uint16_t keyType;  // 0x201 char, 0x205 date, 0x210 double, 0x211 BCD, 0x204 logical
  uint16_t caseInsensitive;
  uint16_t orderNumber;
  uint16_t keyFields[16];
  char keyExpression[221];
  char condition[221];
  uint16_t fieldDescending[16];
  uint16_t blockSize;  // in 512-byte pages
  uint8_t reserved3[36];
};
static_assert(offsetof(EngineIndexDescription, tagName) == 263);
static_assert(offsetof(EngineIndexDescription, primary) == 327);
static_assert(offsetof(EngineIndexDescription, unique) == 329);
static_assert(offsetof(EngineIndexDescription, descending) == 331);
static_assert(offsetof(EngineIndexDescription, maintained) == 333);
static_assert(offsetof(EngineIndexDescription, subset) == 335);
static_assert(offsetof(EngineIndexDescription, expression) == 337);
static_assert(offsetof(EngineIndexDescription, keyLength) == 339);
static_assert(offsetof(EngineIndexDescription, keyFieldCount) == 341);
static_assert(offsetof(EngineIndexDescription, keyType) == 343);
static_assert(offsetof(EngineIndexDescription, caseInsensitive) == 345);
static_assert(offsetof(EngineIndexDescription, orderNumber) == 347);
static_assert(offsetof(EngineIndexDescription, keyFields) == 349);
static_assert(offsetof(EngineIndexDescription, keyExpression) == 381);
static_assert(offsetof(EngineIndexDescription, condition) == 602);
static_assert(offsetof(EngineIndexDescription, fieldDescending) == 823);
static_assert(offsetof(EngineIndexDescription, blockSize) == 855);
static_assert(sizeof(EngineIndexDescription) == 893);

// A table of a database (EngineOpenTableListCursor, 624 bytes).
struct EngineTableListRecord {
  char name[261];  // without extension
  uint8_t reserved1[261];
  char extension[4];
  uint8_t reserved2[32];
  int32_t date;    // engine date
  uint32_t time;   // ms since midnight
  int32_t sizeKb;
  uint8_t reserved3[48];
  int32_t recordCount;
  uint8_t reserved4[2];
};
static_assert(offsetof(EngineTableListRecord, extension) == 522);
static_assert(offsetof(EngineTableListRecord, date) == 558);
static_assert(offsetof(EngineTableListRecord, time) == 562);
static_assert(offsetof(EngineTableListRecord, sizeKb) == 566);
static_assert(offsetof(EngineTableListRecord, recordCount) == 618);
static_assert(sizeof(EngineTableListRecord) == 624);

// A file of a table's family (EngineOpenTableFamilyListCursor, 266 bytes).
struct EngineFamilyListRecord {
  char fileName[261];
  uint8_t reserved1;
  uint16_t memberKind;  // 1 table, 2 memo, 4 single index, 8 production index, 16 validity, 32 secondary
  uint8_t reserved2[2];
};
static_assert(offsetof(EngineFamilyListRecord, memberKind) == 262);
static_assert(sizeof(EngineFamilyListRecord) == 266);

// A stored procedure or function of a server (EngineOpenStoredProcedureListCursor, 73 bytes).
struct EngineProcedureListRecord {
  char name[64];  // "schema.name"
  uint16_t parameters;
  uint16_t kind;  // 1 procedure, 2 function
  uint8_t reserved[5];
};
static_assert(sizeof(EngineProcedureListRecord) == 73);

// A parameter of a stored procedure (EngineOpenStoredProcedureParameterListCursor,
// 52 bytes); EnginePrepareStoredProcedure takes an array of them with the
// value places filled in.
struct EngineProcedureParameter {
  uint16_t number;
  char name[32];
  uint32_t kind;  // 1 in, 2 out, 3 in/out, 4 result
  uint16_t type;  // logical field type
  uint16_t subtype;
  uint16_t length;  // of a string
  uint16_t units2;
  uint16_t valueOffset, valueLength, nullOffset;  // in the value record; the null indicator is an i32 (-1 null)
};
static_assert(offsetof(EngineProcedureParameter, kind) == 34);
static_assert(offsetof(EngineProcedureParameter, type) == 38);
static_assert(offsetof(EngineProcedureParameter, valueOffset) == 46);
static_assert(sizeof(EngineProcedureParameter) == 52);

// A field's validity checks (EngineOpenValidityCheckListCursor, 1219 bytes).
struct EngineValidityCheck {
  uint16_t field;
  uint16_t required;
  uint16_t hasMinimum;
  uint16_t hasMaximum;
  uint16_t hasDefault;  // 2 "today", 3 "now"
  char minimum[256];
  char maximum[256];
  char defaultValue[256];
  char picture[176];
  uint32_t lookupType;
  char lookupTable[261];
};
static_assert(offsetof(EngineValidityCheck, minimum) == 10);
static_assert(offsetof(EngineValidityCheck, maximum) == 266);
static_assert(offsetof(EngineValidityCheck, defaultValue) == 522);
static_assert(offsetof(EngineValidityCheck, picture) == 778);
static_assert(offsetof(EngineValidityCheck, lookupType) == 954);
static_assert(offsetof(EngineValidityCheck, lookupTable) == 958);
static_assert(sizeof(EngineValidityCheck) == 1219);

// A referential-integrity link (EngineOpenReferentialIntegrityListCursor, 373 bytes).
struct EngineReferentialIntegrity {
  uint16_t number;
  char ruleName[32];
  uint16_t type;  // 0 master, 1 dependent
  uint8_t reserved[2];
  char otherTable[261];
  uint32_t modifyRule;  // 0 restrict, 1 cascade
  uint32_t deleteRule;
  uint16_t fieldCount;
  uint16_t fields[16];
  uint16_t otherFields[16];
};
static_assert(offsetof(EngineReferentialIntegrity, type) == 34);
static_assert(offsetof(EngineReferentialIntegrity, otherTable) == 38);
static_assert(offsetof(EngineReferentialIntegrity, modifyRule) == 299);
static_assert(offsetof(EngineReferentialIntegrity, deleteRule) == 303);
static_assert(offsetof(EngineReferentialIntegrity, fieldCount) == 307);
static_assert(offsetof(EngineReferentialIntegrity, fields) == 309);
static_assert(offsetof(EngineReferentialIntegrity, otherFields) == 341);
static_assert(sizeof(EngineReferentialIntegrity) == 373);

// A field type of a driver (EngineOpenFieldTypeListCursorFor, 164 bytes).
struct EngineFieldType {
  uint8_t reserved1[2];
  char name[32];
  uint8_t reserved2[32];
  int16_t physicalType;
  int16_t logicalType;
  uint16_t subtype;
  int16_t minimumSize;
  int16_t minimumDecimals;
  int16_t defaultSize;
  uint8_t reserved3[12];
  int16_t maximumPrecision;
  uint8_t reserved4[2];
  int16_t maximumSize;
  int16_t maximumDecimals;
  int16_t creatable;
  uint8_t reserved5[64];
};
static_assert(offsetof(EngineFieldType, name) == 2);
static_assert(offsetof(EngineFieldType, physicalType) == 66);
static_assert(offsetof(EngineFieldType, logicalType) == 68);
static_assert(offsetof(EngineFieldType, subtype) == 70);
static_assert(offsetof(EngineFieldType, minimumSize) == 72);
static_assert(offsetof(EngineFieldType, minimumDecimals) == 74);
static_assert(offsetof(EngineFieldType, defaultSize) == 76);
static_assert(offsetof(EngineFieldType, maximumPrecision) == 90);
static_assert(offsetof(EngineFieldType, maximumSize) == 94);
static_assert(offsetof(EngineFieldType, maximumDecimals) == 96);
static_assert(offsetof(EngineFieldType, creatable) == 98);
static_assert(sizeof(EngineFieldType) == 164);

// A table type (level) of a driver: EngineOrdinal85's record and
// EngineOrdinal84's list records (156 bytes).
struct EngineTableType {
  uint8_t reserved1[2];
  char name[32];
  uint8_t reserved2[70];
  uint16_t validityChecks;
  uint8_t reserved3[8];
  int16_t preference;  // highest = default
  int16_t maximumFields;
  int16_t maximumRecordSize;
  int16_t longestFieldName;
  int16_t level;
  uint8_t reserved4[32];
};
static_assert(offsetof(EngineTableType, validityChecks) == 104);
static_assert(offsetof(EngineTableType, preference) == 114);
static_assert(offsetof(EngineTableType, maximumFields) == 116);
static_assert(offsetof(EngineTableType, maximumRecordSize) == 118);
static_assert(offsetof(EngineTableType, longestFieldName) == 120);
static_assert(offsetof(EngineTableType, level) == 122);
static_assert(sizeof(EngineTableType) == 156);

// An index type of a driver (EngineOrdinal88's list, 148 bytes).
struct EngineIndexType {
  uint8_t reserved1[2];
  char name[32];
  uint8_t reserved2[64];
  int16_t expressionKeys;
  int16_t descending;
  int16_t caseSensitiveOnly;
  int16_t maintained;
  int16_t primary;
  uint8_t reserved3[2];
  int16_t unique;
  int16_t subset;
  uint8_t reserved4[34];
};
static_assert(offsetof(EngineIndexType, expressionKeys) == 98);
static_assert(offsetof(EngineIndexType, descending) == 100);
static_assert(offsetof(EngineIndexType, caseSensitiveOnly) == 102);
static_assert(offsetof(EngineIndexType, maintained) == 104);
static_assert(offsetof(EngineIndexType, primary) == 106);
static_assert(offsetof(EngineIndexType, unique) == 110);
static_assert(offsetof(EngineIndexType, subset) == 112);
static_assert(sizeof(EngineIndexType) == 148);

// A record lock of the family (EngineOpenLockListCursor).
struct EngineLockListRecord {
  uint32_t recordNumber;
  uint16_t kind;  // 1 record, 2 table
  char user[32];
};
static_assert(offsetof(EngineLockListRecord, user) == 6);

// A user of the security database (71 bytes).
struct EngineSystemUser {
  uint16_t number;
  char fullName[32];
  char user[9];
  char group[9];
  char password[17];  // always returned empty
  uint16_t accessLevel;  // 1 to 8
};
static_assert(offsetof(EngineSystemUser, user) == 34);
static_assert(offsetof(EngineSystemUser, group) == 43);
static_assert(offsetof(EngineSystemUser, password) == 52);
static_assert(offsetof(EngineSystemUser, accessLevel) == 69);
static_assert(sizeof(EngineSystemUser) == 71);

// A table a batch move opens itself (361 bytes).
struct EngineBatchTable {
  uint32_t database;
  char tableName[261];
  char driverType[32];
  uint8_t reserved[64];
};
static_assert(offsetof(EngineBatchTable, tableName) == 4);
static_assert(offsetof(EngineBatchTable, driverType) == 265);
static_assert(sizeof(EngineBatchTable) == 361);

// ---- Callback records (the engine fills them, the host answers in them) ----

// The index-expression callbacks (types 14 and 15): the request the engine
// passes, and the index object the host hands back. They hold pointers, so
// their sizes are native.
struct EngineIndexObject;
typedef uint32_t EngineIndexKeyGen(EngineIndexObject *index, const void *record, uint32_t recordNumber, void *key);
typedef uint32_t EngineIndexRecFilter(EngineIndexObject *index, const void *record, uint32_t recordNumber,
                                      int32_t *holds);
typedef uint32_t EngineIndexKeyInfo(EngineIndexObject *index, int16_t *keyType, int16_t *keyLength, void *, void *);
typedef uint32_t EngineIndexExprEqual(EngineIndexObject *index, const char *expression);
typedef uint32_t EngineIndexExact(void *, void *, void *);
typedef uint32_t EngineIndexKeyEnd(EngineIndexObject *index);
struct EngineIndexObject {
  EngineIndexKeyGen *keyGen;
  EngineIndexRecFilter *recFilter;
  EngineIndexKeyInfo *keyInfo;
  EngineIndexExprEqual *exprEqual;
  EngineIndexExact *setExact;
  EngineIndexExact *getExact;
  EngineIndexKeyEnd *keyEnd;
  void *context;
};
struct EngineIndexExpressionRequest {
  char *expression;  // 221-byte buffer the host allocates (type 14), the engine fills
  void *ignored;
  uint16_t fieldCount;
  EngineFieldDescriptor *fields;  // fieldCount descriptors, host-allocated
  char *languageDriver;           // 32-byte buffer, host-allocated
  int16_t bcdKeys;
  int16_t keyType;    // 0: the host chooses
  int16_t keyLength;
  EngineIndexObject *indexObject;  // out (type 15)
};
// The callback types of the protocol: prepare (the host allocates the
// request's buffers) and build (the host hands back an index object).
enum EngineIndexCallbackType : uint32_t {
  kCallbackIndexExpression = 14,
  kCallbackIndexBuild = 15,
};
// Key types the index object reports.
enum EngineIndexKeyType : int16_t {
  kIndexKeyCharacter = 513,
  kIndexKeyNumericField = 514,
  kIndexKeyLogical = 516,
  kIndexKeyDate = 517,
  kIndexKeyDouble = 528,
  kIndexKeyBcd = 529,
};

// Type 3, an input request (778 bytes).
struct EngineInputRequest {
  uint32_t kind;  // 2 index missing, 3 restructure loses data, 4 file read-only
  int16_t choices;
  int16_t chosen;     // written by the host, 1-based
  uint16_t remember;  // written by the host
  char message[128];
  struct {
    char keyword[32];
    char help[128];
  } choice[4];
};
static_assert(offsetof(EngineInputRequest, chosen) == 6);
static_assert(offsetof(EngineInputRequest, message) == 10);
static_assert(offsetof(EngineInputRequest, choice) == 138);
static_assert(offsetof(EngineInputRequest, choice[1].help) == 170 + 160);
static_assert(sizeof(EngineInputRequest) == 778);

// Types 6 and 8, batch results and restructure notices (1229 bytes).
struct EngineBatchNotice {
  uint16_t code;
  uint8_t reserved1[4];
  uint32_t kind;
  char name[261];
  uint8_t reserved2[958];
};
static_assert(offsetof(EngineBatchNotice, kind) == 6);
static_assert(offsetof(EngineBatchNotice, name) == 10);
static_assert(sizeof(EngineBatchNotice) == 1229);

// Type 19, a BLOB transform request (38 bytes in the original; native
// pointers here). The host answers phase 1 (negotiate) with 4 and a
// conversion function, which the engine then calls until it answers 2, each
// time doing the action the function put in `phase`: 5 read, 6 write, 7 copy,
// 8 source size, 10 an unaccepted control character, 11 the 256-byte
// translation table, 12 and 13 a code word.
typedef uint32_t EngineBlobConvertFunction(uint32_t type, uintptr_t clientData, void *request);
struct EngineBlobTransform {
  uint32_t phase;  // 1 negotiate, 2 begin, 3 end; during conversion the action
  uint16_t sourceSubtype;
  uint16_t destinationSubtype;
  uint16_t bufferSize;
  uint8_t *buffer;  // during conversion the data of the next read or write
  uint16_t count;
  uint32_t sourcePosition;  // the source size after action 8
  uint32_t destinationPosition;
  uint32_t step;
  EngineBlobConvertFunction *convert;
};
static_assert(offsetof(EngineBlobTransform, buffer) == 10);

// Type 23, progress (130 bytes).
struct EngineProgress {
  int16_t percent;  // negative: a message only
  char message[128];
};
static_assert(sizeof(EngineProgress) == 130);

// A protected table's rights (88 bytes in the 32-bit original; the level
// entries hold native pointers here). Each entry's list has one 6-byte
// entry per field: field number from 1 and its right (31 full, 1 read only,
// 0 none).
struct EngineFieldRight {
  uint16_t field;
  uint8_t right;
  uint8_t reserved[3];
};
static_assert(sizeof(EngineFieldRight) == 6);
// Each level's list has an entry for every field of the table, hidden ones
// included (which a cursor's field count leaves out): a caller that cannot
// know the table's count gives room for the most a protected table has.
constexpr size_t kEngMaxRightsFields = 255;
struct EngineLevelRights {
  uint16_t accessLevel;  // 1 to 8
  EngineFieldRight *fields;
};
struct EngineTableRights {
  char group[32];
  uint16_t readLevel, updateLevel, extendLevel, deleteLevel;
  EngineLevelRights levels[8];
};
static_assert(offsetof(EngineTableRights, readLevel) == 32);
static_assert(offsetof(EngineTableRights, deleteLevel) == 38);
static_assert(offsetof(EngineTableRights, levels) == 40);

// Type 24, a DBF logon (96 bytes, written by the host).
struct EngineLogon {
  char user[32];
  char group[32];
  char password[32];
};
static_assert(sizeof(EngineLogon) == 96);

// Type 27, SQL trace (8198 bytes).
struct EngineSqlTrace {
  uint32_t category;  // 1 prepare, 2 execute, 3 fetch, 4 transaction, 5 error
  uint16_t length;
  char text[8192];
};
static_assert(offsetof(EngineSqlTrace, text) == 6);
static_assert(sizeof(EngineSqlTrace) == 8198);

#pragma pack(pop)

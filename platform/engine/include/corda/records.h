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

#pragma pack(pop)

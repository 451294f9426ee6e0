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

// ---- List cursors (the only cursors so far) ----
ENGINE_API ENGResult EngineCloseHandle(ENGHandle *handle);
ENGINE_API ENGResult EngineMoveCursorBeginning(ENGHandle cursor);
ENGINE_API ENGResult EngineMoveCursorEnd(ENGHandle cursor);
ENGINE_API ENGResult EngineFetchNextRecord(ENGHandle cursor, uint16_t lock, void *record,
                                           EngineRecordProperties *properties);
ENGINE_API ENGResult EngineFetchPriorRecord(ENGHandle cursor, uint16_t lock, void *record,
                                            EngineRecordProperties *properties);
ENGINE_API ENGResult EngineGetRecordCount(ENGHandle cursor, uint32_t *count);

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

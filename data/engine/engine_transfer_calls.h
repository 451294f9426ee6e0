// The engine operations that move records between tables: table creation,
// batch appends and moves, the engine's sort, value converters and field
// translation between drivers, the date and number formats of text
// transfers and the field map of a cursor. Each binds its ordinal on first use.
#pragma once

#include "data/engine/engine_calls.h"

uint16_t EngineCreateTable(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor *descriptor);
// Appends `count` consecutive records of the cursor's record size.
uint16_t EngineOrdinal49(ENGHandle cursor, uint16_t count, const void *records);
uint16_t EngineBatchMove(const EngineBatchTable *sourceTable, ENGHandle source, const EngineBatchTable *destinationTable,
                         ENGHandle destination, uint16_t mode, uint16_t mapCount, const uint16_t *map,
                         const char *indexName, const char *tagName, uint16_t indexId, char *keyViolationTable,
                         char *problemTable, char *changedTable, uint32_t *problemCount, uint32_t *keyViolationCount,
                         uint32_t *changedCount, uint16_t abortOnProblem, uint16_t abortOnKeyViolation,
                         uint32_t *recordCount, uint16_t transliterate);
uint16_t EngineOrdinal865(ENGHandle database, const char *sourceTable, ENGHandle sourceCursor, const char *target,
                          uint16_t keyCount, const uint16_t *fields, const uint16_t *caseInsensitive,
                          const uint16_t *descending);
uint16_t EngineOrdinal1053(const char *sourceDriver, const char *sourceLanguageDriver,
                           const EngineFieldDescriptor *source, const char *destinationDriver,
                           const char *destinationLanguageDriver, const EngineFieldDescriptor *destination,
                           const void **converter, uint16_t *noConversion);
uint16_t EngineTranslateFieldDescriptorsBetweenDrivers(const char *sourceDriver, uint16_t count,
                                                       const EngineFieldDescriptor *source,
                                                       const char *destinationDriver, uintptr_t options,
                                                       EngineFieldDescriptor *destination, uint16_t flag);
// The cursor's field map: the fields it shows, in this order and layout.
uint16_t EngineOrdinal257(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors);
uint16_t EngineGetDateFormat(EngineDateFormat *format);
uint16_t EngineSetDateFormat(const EngineDateFormat *format);
uint16_t EngineGetNumberFormat(EngineNumberFormat *format);
uint16_t EngineSetNumberFormat(const EngineNumberFormat *format);

// A value converter as the engine hands it out: the function and its context.
struct TransferConverter {
  uint16_t (*convert)(void *context, const void *source, void *destination);
  void *context;
};

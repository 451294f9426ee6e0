// Each transfer operation is one call through its bound ordinal, with the
// engine library's own argument types.
#include "data/engine/engine_transfer_calls.h"

// Forwards typed arguments to numbered entry points of the engine library through CallEngine and
// hands the uint16_t result straight back. Nothing is checked, converted or kept on the way, so
// callers must size the buffers, keep counts and arrays in step and test the result themselves.
// The wrappers do not call one another and share no state here.
uint16_t EngineCreateTable(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor *descriptor) {
  return CallEngine(230, database, overwrite, descriptor);
}
// No buffer size is passed: 3 records of 100 bytes need 300 readable bytes at records. The 16-bit
// count caps one call at 65535 records, so a longer run has to be split.
uint16_t EngineOrdinal49(ENGHandle cursor, uint16_t count, const void *records) {
  return CallEngine(49, cursor, count, records);
}
uint16_t EngineBatchMove(const EngineBatchTable *sourceTable, ENGHandle source, const EngineBatchTable *destinationTable,
                         ENGHandle destination, uint16_t mode, uint16_t mapCount, const uint16_t *map,
                         const char *indexName, const char *tagName, uint16_t indexId, char *keyViolationTable,
                         char *problemTable, char *changedTable, uint32_t *problemCount, uint32_t *keyViolationCount,
                         uint32_t *changedCount, uint16_t abortOnProblem, uint16_t abortOnKeyViolation,
                         uint32_t *recordCount, uint16_t transliterate) {
  // The name buffers go key violation, problem, changed, but the counters go problem, key
  // violation, changed. Each group has one type throughout, so a swapped pair would compile and
  // silently mix up the results.
  return CallEngine(845, sourceTable, source, destinationTable, destination, mode, mapCount, map, indexName, tagName,
                    indexId, keyViolationTable, problemTable, changedTable, problemCount, keyViolationCount,
                    changedCount, abortOnProblem, abortOnKeyViolation, recordCount, transliterate);
}
uint16_t EngineOrdinal865(ENGHandle database, const char *sourceTable, ENGHandle sourceCursor, const char *target,
                          uint16_t keyCount, const uint16_t *fields, const uint16_t *caseInsensitive,
                          const uint16_t *descending) {
  // keyCount is the only length passed; the three arrays after it carry none of their own.
  return CallEngine(865, database, sourceTable, sourceCursor, target, keyCount, fields, caseInsensitive, descending);
}
uint16_t EngineOrdinal1053(const char *sourceDriver, const char *sourceLanguageDriver,
                           const EngineFieldDescriptor *source, const char *destinationDriver,
                           const char *destinationLanguageDriver, const EngineFieldDescriptor *destination,
                           const void **converter, uint16_t *noConversion) {
  // The source and destination triples have the same types, so exchanging them would compile and
  // ask for the opposite conversion.
  return CallEngine(1053, sourceDriver, sourceLanguageDriver, source, destinationDriver, destinationLanguageDriver,
                    destination, converter, noConversion);
}
uint16_t EngineTranslateFieldDescriptorsBetweenDrivers(const char *sourceDriver, uint16_t count,
                                                       const EngineFieldDescriptor *source,
                                                       const char *destinationDriver, uintptr_t options,
                                                       EngineFieldDescriptor *destination, uint16_t flag) {
  return CallEngine(1089, sourceDriver, count, source, destinationDriver, options, destination, flag);
}
uint16_t EngineOrdinal257(ENGHandle cursor, uint16_t count, const EngineFieldDescriptor *descriptors) {
  return CallEngine(257, cursor, count, descriptors);
}
uint16_t EngineGetDateFormat(EngineDateFormat *format) { return CallEngine(500, format); }
uint16_t EngineSetDateFormat(const EngineDateFormat *format) { return CallEngine(501, format); }
uint16_t EngineGetNumberFormat(EngineNumberFormat *format) { return CallEngine(504, format); }
// The format is passed whole, so changing one member means starting from what
// EngineGetNumberFormat filled in.
uint16_t EngineSetNumberFormat(const EngineNumberFormat *format) { return CallEngine(505, format); }

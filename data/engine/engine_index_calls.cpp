// Each index operation is one call through its bound ordinal.
#include "data/engine/engine_index_calls.h"

// Hands index and key operations to the engine: each function puts its fixed ordinal in front of
// its own arguments, passes them on in the same order and returns the 16-bit result as it came.
// Nothing is checked, converted or remembered here, so valid handles, buffers large enough for the
// answer and the handling of a nonzero result are the caller's part.
uint16_t EngineOpenIndex(ENGHandle cursor, const char *indexName, uint16_t reserved) {
  return CallEngine(212, cursor, indexName, reserved);
}
uint16_t EngineCloseIndex(ENGHandle cursor, const char *indexName, uint16_t reserved) {
  return CallEngine(213, cursor, indexName, reserved);
}
uint16_t EngineSwitchCursorIndex(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t reserved,
                                 uint16_t keepCurrent) {
  return CallEngine(214, cursor, indexName, tagName, reserved, keepCurrent);
}
uint16_t EngineGetIndexDescription(ENGHandle cursor, uint16_t number, EngineIndexDescription *description) {
  return CallEngine(215, cursor, number, description);
}
// No size goes with `key`, so the caller's buffer must already hold a whole key of the current
// index.
uint16_t EngineExtractKeyFromRecord(ENGHandle cursor, const void *record, void *key) {
  return CallEngine(216, cursor, record, key);
}
// `keyExpression` is the one text here that is not const: pass a writable buffer, not a literal.
uint16_t EngineAddIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                        const EngineIndexDescription *description, char *keyExpression, uint16_t direct) {
  return CallEngine(235, database, cursor, table, driverType, description, keyExpression, direct);
}
uint16_t EngineDeleteIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                           const char *indexName, const char *tagName, uint16_t reserved, uint16_t direct) {
  return CallEngine(236, database, cursor, table, driverType, indexName, tagName, reserved, direct);
}
uint16_t EngineOrdinal238(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t reserved,
                          uint16_t *orderNumber) {
  return CallEngine(238, cursor, indexName, tagName, reserved, orderNumber);
}
// No count is passed, so the array needs room for as many descriptions as the cursor has open
// indexes.
uint16_t EngineOrdinal1067(ENGHandle cursor, EngineIndexDescription *descriptions) {
  return CallEngine(1067, cursor, descriptions);
}
// One keyIsRecord governs both ends, while fields, length and inclusion are set for each. With
// keyIsRecord 1, lowFields 2 and highFields 1, the low end is made of two key fields and the high
// end of the first alone.
uint16_t EngineSetKeyRange(ENGHandle cursor, uint16_t keyIsRecord, uint16_t lowFields, uint16_t lowLength,
                           const void *lowKey, uint16_t lowIncluded, uint16_t highFields, uint16_t highLength,
                           const void *highKey, uint16_t highIncluded) {
  return CallEngine(28, cursor, keyIsRecord, lowFields, lowLength, lowKey, lowIncluded, highFields, highLength,
                    highKey, highIncluded);
}
uint16_t EngineResetKeyRange(ENGHandle cursor) { return CallEngine(29, cursor); }
uint16_t EnginePositionCursorOnKey(ENGHandle cursor, uint16_t mode, uint16_t keyIsRecord, uint16_t fields,
                                   uint16_t length, const void *key) {
  return CallEngine(30, cursor, mode, keyIsRecord, fields, length, key);
}
uint16_t EngineOrdinal254(ENGHandle cursor, uint16_t keyIsRecord, uint16_t fields, uint16_t length, const void *key,
                          void *record) {
  return CallEngine(254, cursor, keyIsRecord, fields, length, key, record);
}
// Two answers come back: the return value tells whether the comparison could be made, `comparison`
// how it came out. Read the second only when the first is 0.
uint16_t EngineOrdinal253(ENGHandle cursor, const void *key, uint16_t reserved, uint16_t fields, uint16_t length,
                          int16_t *comparison) {
  return CallEngine(253, cursor, key, reserved, fields, length, comparison);
}
uint16_t EngineCloneCursor(ENGHandle cursor, uint16_t readOnly, uint16_t unidirectional, ENGHandle *clone) {
  return CallEngine(220, cursor, readOnly, unidirectional, clone);
}

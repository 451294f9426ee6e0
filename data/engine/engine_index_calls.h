// The engine operations on indexes and keys that the table driver calls:
// index files opened and closed, indexes added and deleted, the cursor's
// order switched and described, keys sought, compared and ranged, and a
// cursor cloned for searches that must not move the driver's own.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

uint16_t EngineOpenIndex(ENGHandle cursor, const char *indexName, uint16_t reserved);
uint16_t EngineCloseIndex(ENGHandle cursor, const char *indexName, uint16_t reserved);
// Both names empty: natural order. With keepCurrent the cursor stays on its record.
uint16_t EngineSwitchCursorIndex(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t reserved,
                                 uint16_t keepCurrent);
// Number 0 is the current index, 1 to n the open indexes in engine order.
uint16_t EngineGetIndexDescription(ENGHandle cursor, uint16_t number, EngineIndexDescription *description);
uint16_t EngineExtractKeyFromRecord(ENGHandle cursor, const void *record, void *key);
uint16_t EngineAddIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                        const EngineIndexDescription *description, char *keyExpression, uint16_t direct);
uint16_t EngineDeleteIndex(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType,
                           const char *indexName, const char *tagName, uint16_t reserved, uint16_t direct);
// The order number of an index (both names empty: of the current order).
uint16_t EngineOrdinal238(ENGHandle cursor, const char *indexName, const char *tagName, uint16_t reserved,
                          uint16_t *orderNumber);
// The descriptions of every open index, in engine order.
uint16_t EngineOrdinal1067(ENGHandle cursor, EngineIndexDescription *descriptions);
// keyIsRecord 0: the key's bytes are given directly; else a record buffer
// whose first `fields` key fields make the key. length: a partial key's
// significant bytes (0 the whole key).
uint16_t EngineSetKeyRange(ENGHandle cursor, uint16_t keyIsRecord, uint16_t lowFields, uint16_t lowLength,
                           const void *lowKey, uint16_t lowIncluded, uint16_t highFields, uint16_t highLength,
                           const void *highKey, uint16_t highIncluded);
uint16_t EngineResetKeyRange(ENGHandle cursor);
// Mode 2: before the first key greater than or equal.
uint16_t EnginePositionCursorOnKey(ENGHandle cursor, uint16_t mode, uint16_t keyIsRecord, uint16_t fields,
                                   uint16_t length, const void *key);
// On the record with the key, read into `record` when given; 0 = found.
uint16_t EngineOrdinal254(ENGHandle cursor, uint16_t keyIsRecord, uint16_t fields, uint16_t length, const void *key,
                          void *record);
// 0 in `comparison` when the current record's key matches.
uint16_t EngineOrdinal253(ENGHandle cursor, const void *key, uint16_t reserved, uint16_t fields, uint16_t length,
                          int16_t *comparison);
uint16_t EngineCloneCursor(ENGHandle cursor, uint16_t readOnly, uint16_t unidirectional, ENGHandle *clone);

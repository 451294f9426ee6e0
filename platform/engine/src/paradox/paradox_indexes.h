// The index operations on Paradox cursors: the orders a keyed table offers
// (its primary key as order 1, then its maintained secondary indexes),
// choosing one, describing them, seeking and comparing keys in the current
// order, and adding and dropping secondary indexes. A key given as a key
// (not a record) is the stored bytes of the order's fields, one after
// another, as EngineExtractKeyFromRecord gives them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/src/paradox/paradox_cursor.h"

void ParadoxSwitchOrder(ParadoxCursor &c, const std::string &name, const std::string &tag, bool keepCurrent);
// n = 0: the current order; else order n (kEngIndexNotFound beyond them).
void ParadoxDescribeIndex(ParadoxCursor &c, uint16_t n, EngineIndexDescription &out);
uint16_t ParadoxIndexCount(ParadoxCursor &c);
// No names: the current order's number.
uint16_t ParadoxOrderNumber(ParadoxCursor &c, const std::string &name, const std::string &tag);
// Whether some order has the field (1-based) as its first key field.
bool ParadoxFieldIndexed(ParadoxCursor &c, uint16_t field);
// A description marked primary, and a drop without names, change the
// primary key: through a restructure of the table, which must be the
// cursor's alone (kEngExclusiveImpossible otherwise); the cursor then
// stands before the first record of the table in its new order. Records
// whose key repeats go to the key-violation table named in keyViolationTable.
void ParadoxAddIndex(ParadoxCursor &c, const EngineIndexDescription &d, char *keyViolationTable = nullptr);
void ParadoxDeleteIndex(ParadoxCursor &c, const std::string &name, const std::string &tag);

void ParadoxExtractKey(ParadoxCursor &c, const uint8_t *record, uint8_t *key);
// Mode 0/1: before the first record with an equal key (kEngNoEqualKey and
// the cursor unchanged when none); mode 2: before the first key not below
// (kEngEndOfCursor when none).
void ParadoxPositionOnKey(ParadoxCursor &c, uint16_t mode, bool keyIsRecord, uint16_t fields, uint16_t partialLength,
                          const void *key);
// On the first record with an equal key, read into record (kEngRecordGone
// when none: the cursor stands before the next greater key).
void ParadoxSeekKey(ParadoxCursor &c, bool keyIsRecord, uint16_t fields, uint16_t partialLength, const void *key,
                    void *record);
// Limits the cursor to the keys between the bounds in its order (see
// EngineSetKeyRange) and leaves it before the first of them.
void ParadoxSetKeyRange(ParadoxCursor &c, bool keyIsRecord, uint16_t lowFields, uint16_t lowLength, const void *lowKey,
                        bool lowIncluded, uint16_t highFields, uint16_t highLength, const void *highKey,
                        bool highIncluded);
// The places of the cursor's order its moves may reach: first..last (first
// above last when none).
void ParadoxRangePlaces(ParadoxCursor &c, uint32_t &first, uint32_t &last);
int16_t ParadoxCompareKey(ParadoxCursor &c, const void *key, uint16_t fields, uint16_t partialLength);

// Runs body on a Paradox cursor of the named table opened exclusively for the call.
void OnParadoxTable(ENGHandle database, const char *table, const char *driverType,
                    const std::function<void(ParadoxCursor &)> &body);

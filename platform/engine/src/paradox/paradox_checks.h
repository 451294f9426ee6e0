// Validity checks and referential integrity of Paradox tables, as the
// engine's operations apply them: a value against its field's checks
// (required, minimum, maximum, lookup table), defaults in a new record
// buffer, every field of a record before it goes in, and the integrity
// links (a dependent's key must name a master record; a master's change or
// delete is refused while dependents exist, or passed on to them).
// Picture templates are kept and listed for the callers that apply them at
// entry; no result code of the engine reports a picture mismatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/src/paradox/paradox_cursor.h"

// kEngBelowMinimum, kEngAboveMaximum, kEngRequiredField or
// kEngNotInLookupTable for a value (the engine's form; null: blank).
void ParadoxCheckValue(ParadoxCursor &c, int16_t field, const void *value);
// Whether a field (1-based) has validity checks.
bool ParadoxFieldHasChecks(ParadoxTable &t, uint16_t field);
// A blank record with the fields' defaults.
void ParadoxInitialiseRecord(ParadoxCursor &c, uint8_t *record);
// Before an insert (old null) or a change of old into record: the fields'
// checks and the links where this table depends on a master.
void ParadoxCheckRecord(ParadoxTable &t, const uint8_t *old, const uint8_t *record);
// The links of v where t depends on a master, for a record of t.
void ParadoxCheckLinks(ParadoxTable &t, const PxValidity &v, const uint8_t *record);
// Before a change (record non-null) or a delete of old: the links where this
// table is the master. Restricted links fail with kEngDetailRecordsExist
// while dependents hold old's key; cascading ones are applied by the
// returned action, which the caller runs once its own change is done.
std::function<void()> ParadoxApplyMasterLinks(ParadoxTable &t, const uint8_t *old, const uint8_t *record);

// The table a link or lookup names, beside the table at tablePath.
std::string ParadoxTableBeside(const std::string &tablePath, const std::string &name);

// List cursors of a table's checks (38) and links (39).
ENGHandle ParadoxOpenValidityList(const std::string &linuxPath);
ENGHandle ParadoxOpenLinkList(const std::string &linuxPath);

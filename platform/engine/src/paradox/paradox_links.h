// Validity checks and referential-integrity links of Paradox tables as they
// are set: at create, and the pieces a restructure puts together. A link is
// kept in both tables' .VAL files: the dependent's record (type 1) names the
// master and the fields that hold its key, the master's (type 0) names the
// dependent, so that either side enforces it.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/src/paradox/paradox_table.h"

// Replaces the table's validity checks after checking that every field
// exists and every value fits its field (kEngBadField, kEngValueOutOfRange).
void ParadoxSetChecks(ParadoxTable &t, const std::vector<EngineValidityCheck> &checks);
// Adds a link from the dependent table t to the master the link names: the
// master's primary key, field for field of the same type, must be what the
// link's master fields name, and every record of t must have its master
// (kEngMasterRecordMissing); a rule name in use gives kEngIndexExists.
void ParadoxAddLink(ParadoxTable &t, EngineReferentialIntegrity link);

// A link checked as ParadoxAddLink checks it, written nowhere: the record
// the dependent t keeps and the one its master keeps, which names t by
// tableFile (t may be a restructure's new table under another name).
struct PxLinkPair {
  EngineReferentialIntegrity dependent, master;
};
PxLinkPair ParadoxPlanLink(ParadoxTable &t, const std::string &tableFile, EngineReferentialIntegrity link,
                           const ParadoxTable &master);
// Removes the named link from v (with naming set: only one whose other
// table is that file, beside tablePath) and numbers the rest again; false
// when there is none.
bool ParadoxRemoveLink(PxValidity &v, const std::string &ruleName, const std::string &tablePath,
                       const std::string &naming = "");

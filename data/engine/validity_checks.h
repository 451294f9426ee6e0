// The validity checks the engine keeps for a table (a Paradox table keeps
// them beside its data): one record for each field that has any. The table
// driver answers constraint questions from them and rowsets describe their
// fields with them.
#pragma once

#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

// The table's checks; none when the engine cannot list them.
std::vector<EngineValidityCheck> ReadValidityChecks(ENGHandle database, const std::string &table,
                                                    const std::string &driverType);

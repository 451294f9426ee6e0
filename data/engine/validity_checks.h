// The validity checks the engine keeps for a table (a Paradox table keeps
// them beside its data): one record for each field that has any. The table
// driver answers constraint questions from them and rowsets describe their
// fields with them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

// The table's checks; none when the engine cannot list them.
std::vector<EngineValidityCheck> ReadValidityChecks(ENGHandle database, const std::string &table,
                                                    const std::string &driverType);

// Hands `convert` each text a check keeps in its table's character set, with
// the size of its member: a text field's bounds and default, and the
// picture. Reads and writes of checks convert through this one list.
void ConvertCheckTexts(EngineValidityCheck &check, bool textField,
                       const std::function<void(char *text, size_t size)> &convert);

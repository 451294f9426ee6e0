// The display names of the engine's field types: the names the program's
// message-text table gives the native type codes of Koral, Paradox and SQL
// fields, so that a field-type list reads in the program's own words.
#pragma once

#include <string>

#include "platform/engine/include/corda/records.h"

// The display name of a field-type list record's native type word; a code
// the table does not name keeps the engine's own name for it.
std::string GetFieldTypeDisplayName(const EngineFieldType &type);

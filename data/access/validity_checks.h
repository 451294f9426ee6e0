// One of the validity checks a table keeps for its fields (required, the
// bounds and the default, the picture and the lookup) decoded by the data
// driver of the table's type. Rowsets show them on their field objects;
// table structures edit them.
#pragma once

#include <cstdint>

#include "platform/engine/include/corda/records.h"

#include "data/access/table_definition.h"
#include "data/engine/field_description.h"

class CDataDriver;
struct CFieldStructure;

// Fills the structure's required flag, bounds and default (values decoded
// as `engineType`, and their texts), picture and lookup from the check. A
// bound of today or now reads as a blank value and the driver's keyword.
void DecodeValidityCheck(CDataDriver &driver, const EngineValidityCheck &check, uint16_t engineType,
                         CFieldStructure &structure);

// The settings of a described field as texts, from its local check (bounds
// decoded as `engineType`) or its server constraints; none without either.
FieldChecks DescribedChecks(CDataDriver &driver, const FieldDescription &description, uint16_t engineType);

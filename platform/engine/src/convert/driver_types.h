// Field types across drivers: the logical shape of a field a caller
// describes in a driver's physical types (or in logical types), and the
// nearest field a driver offers for a shape. Descriptor translation (1089,
// 1079), restructure and batch move all take their types from here.
#pragma once

#include <string>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/convert/logical_values.h"

// The driver names this file knows: "KORAL", "PARADOX", the text driver
// ("ASCIIDRV..." forms, whose fields are logical types with their widths),
// and "" for the generic logical types. Others answer kEngNotApplicable ("not implemented
// yet") when known and kEngUnknownDriver otherwise.
std::string DriverTypeName(const char *driver);

// The shape of a field: a physical type of the driver, or a logical type
// (below 0x100) with its sizes.
LogicalShape ShapeOf(const std::string &driver, const EngineFieldDescriptor &d);
// The driver's field for a shape, named as the source; keepSizes keeps the
// width and places of a number with fixed decimals when the driver's field
// would not carry them otherwise (a generic float).
EngineFieldDescriptor FieldForDriver(const std::string &driver, const EngineFieldDescriptor &source,
                                     const LogicalShape &shape, bool keepSizes);

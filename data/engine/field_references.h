// Field references: the value cells through which scripts and the layers
// reach one field of a record owner (a table driver or a rowset): the type
// tag, the owner's slot, display width and decimals, the read-only and BLOB
// kind flags, the field's number and its offset in the owner's record.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"
#include "foundation/var.h"

// Koral's native field types, as the type tags of their field references.
uint8_t NativeTypeTag(uint16_t type);

// Makes `cell` the reference of field `number` described by `descriptor`
// (native types for a Koral table, logical ones otherwise).
void BuildFieldReference(CVar &cell, const EngineFieldDescriptor &descriptor, bool koral, int16_t slot,
                         uint16_t number, bool readOnly);

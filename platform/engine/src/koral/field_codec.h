// Field values of Koral records in both translation modes. Physical mode
// hands out the field's bytes as text; logical mode converts: character
// fields to NUL-terminated ANSI text without trailing blanks, numbers to
// doubles, dates to engine dates, logicals to a 16-bit flag. Writes check
// that the value fits the field (kEngValueOutOfRange) and store it the
// way every xBase reader expects (numbers right-aligned, dates YYYYMMDD).
#pragma once

#include <cstdint>

#include "platform/engine/src/koral/dbf_header.h"

class LanguageDriver;
struct EngineFieldDescriptor;

// Logical field types (translation mode 2) and the BLOB subtypes.
enum LogicalFieldType : uint16_t {
  kLogicalString = 1,
  kLogicalDate = 2,
  kLogicalBlob = 3,
  kLogicalBool = 4,
  kLogicalFloat = 7,
  kLogicalLockInfo = 16,
};
enum LogicalSubtype : uint16_t {
  kSubtypeMemo = 22,
  kSubtypeOle = 25,
  kSubtypeGraphic = 26,
  kSubtypeFixedDecimals = 1286,
};

// A caller's field descriptor, in physical or logical types, as a Koral
// field (kEngBadField for a type Koral tables lack); sizes are checked
// when the table is laid out.
DbfField FieldFrom(const EngineFieldDescriptor &descriptor);

uint16_t LogicalType(const DbfField &field);
uint16_t LogicalSubtypeOf(const DbfField &field);
// How many bytes a value of the field takes in logical mode.
uint16_t LogicalLength(const DbfField &field);

// Whether the field's bytes in the record are blank.
bool FieldBlank(const DbfField &field, const uint8_t *record);
// Reads the field of a record into dest (null: only the blank flag).
void GetPhysical(const DbfField &field, const uint8_t *record, void *dest);
void GetLogical(const DbfField &field, const uint8_t *record, const LanguageDriver &driver, void *dest);
// Stores a value (null: blank) into the field of a record.
void PutPhysical(const DbfField &field, uint8_t *record, const void *source);
void PutLogical(const DbfField &field, uint8_t *record, const LanguageDriver &driver, const void *source);

// The memo block a BLOB field points at (0 when blank); a pointer that is
// not a number gives kEngNotATableOfDriver.
uint32_t MemoPointer(const DbfField &field, const uint8_t *record);
void SetMemoPointer(const DbfField &field, uint8_t *record, uint32_t block);

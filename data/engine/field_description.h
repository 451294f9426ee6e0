// Field descriptions: a field of an open table as its table driver describes
// it, and its settings from server constraints, where the simple range checks
// of a server ("field >= value", "field <= value") read as a field's minimum
// and maximum; and the test whether an expression names a field. Texts of any
// length are read; nothing is cut at a fixed block size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "platform/engine/include/corda/records.h"

// A field's constraints as the server keeps them (one per field that has
// any); the names are those of the constraints that gave each property.
struct SQLColInfo {
  uint16_t field = 0;  // 0-based
  std::string minimum, maximum, defaultValue;
  int32_t required = 0;
  std::string minimumName, maximumName, requiredName;
};

// The field a check of the form "field >= value" or "field <= value" bounds
// (its 0-based number, found by `fieldNumber`, which answers -1 for a name
// that is no field), with isMaximum and the value's text (the rest of the
// check from the value's first character); -1 for any other form: the value
// must be one literal, signed or not.
int32_t ParseBoundConstraint(const std::string &text, const std::function<int32_t(const std::string &)> &fieldNumber,
                             int32_t &isMaximum, std::string &value);

// Whether an identifier of the expression equals the name (without regard
// to case).
bool ExpressionMentionsName(const std::string &expression, const std::string &name);

// One field of an open table as the table driver describes it to field
// objects and table structures: its place, sizes, value tag and whether a
// single-field index covers it, with the check record a local table keeps
// for it or the constraints a server keeps (decoded by the data-access
// layer, which knows the table type's field formats).
struct FieldDescription {
  std::string name;
  uint16_t fieldIndex = 0;  // 0-based
  uint16_t width = 0, scale = 0;
  int32_t keyKind = 0;  // 0; 1 an ascending, 2 a descending single-field index
  uint8_t logicalType = 0;
  const EngineFieldDescriptor *descriptor = nullptr;
  const EngineValidityCheck *check = nullptr;  // a local table's, or null
  const SQLColInfo *columnInfo = nullptr;      // a server's, or null
};

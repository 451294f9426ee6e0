// Field descriptions from server constraints: the simple range checks of a
// server ("field >= value", "field <= value") read as a field's minimum and
// maximum, and the test whether an expression names a field. Texts of any
// length are read; nothing is cut at a fixed block size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

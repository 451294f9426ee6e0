// The reads of table fields that script values need: a field reference cell
// (tags 1-31 and 47) is turned into the field's current value, a memo field
// into its text, and an SQL character field's text is read into a buffer.
// The table layer serves them through the table driver that owns the
// reference's work area (the driver slot in the reference).
#pragma once

#include <cstdint>

struct CVar;

// Changes a field reference into its value in place.
void FieldRefToValue(CVar &cell);
// Changes a memo field reference into an owned string of its text.
void MemoFieldToString(CVar &cell);
// Reads the field's text (from `offset`, at most `width` characters) into
// `buffer`; sets the reference's blank bit when the field is blank. Returns
// the number of characters read.
int32_t GetFieldRefText(const CVar &fieldRef, char *buffer, int32_t offset, int32_t width, int mode);

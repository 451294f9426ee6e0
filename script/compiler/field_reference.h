// The reads of table fields that script values need: a field reference cell
// (tags 1-31 and 47) is turned into the field's current value, a memo field
// into its text, a field's text is read into a buffer, and the display text,
// the BLOB placeholder and the type letter of a field are had for showing it.
// The table layer serves them through the table driver that owns the
// reference's work area (the driver slot in the reference).
#pragma once

#include <cstdint>
#include <string>

struct CVar;

// Changes a field reference into its value in place.
void FieldRefToValue(CVar &cell);
// Changes a memo field reference into an owned string of its text.
void MemoFieldToString(CVar &cell);
// Reads the field's text (from `offset`, at most `width` characters) into
// `buffer`; sets the reference's blank bit when the field is blank. Returns
// the number of characters read.
int32_t GetFieldRefText(const CVar &fieldRef, char *buffer, int32_t offset, int32_t width, int mode);
// The field's current value as display text.
std::string FormatFieldRefValue(const CVar &fieldRef);
// The display placeholder of a memo, binary or OLE field (upper case when it
// has content, lower case when blank).
std::string GetBlobPlaceholderText(const CVar &fieldRef);
// The field's xBase type letter (C D G B M N F L).
char GetFieldRefTypeLetter(const CVar &fieldRef);

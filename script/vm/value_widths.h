// The widths a value takes where the table layer and the list commands lay
// values out in columns: a field's own width or a text's length for display,
// and the width of any value written as text.
#pragma once

#include "foundation/var.h"

#include <cstdint>

// The width of a character field reference; of anything else its length as
// a string (error 163 for a value that is no text).
int32_t DisplayWidth(const CVar &cell);
// The width the value takes as text: a field reference its field's width, a
// character value its length, a logical 1, a date and time 17, a date or a
// time 8, a number the length of its text with 18 decimal places; any other
// value 0.
int32_t TextWidth(const CVar &cell);

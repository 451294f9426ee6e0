// The message formatter of the run time's texts. It formats like the
// platform's printf and also accepts positional references ("%2$s"), so that
// a translated resource text may name its arguments in another order than
// the code passes them.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/mfc/string.h"
#include "platform/win32/types.h"

// When the format's first conversion carries a position ("%2$s"), every
// conversion takes the argument of its position (or of its ordinal when it
// has none; a "*" width takes an argument of its own, numbered just before
// its conversion). Arguments are passed in position order. A format of more
// than 32 conversions, or whose arguments take more than 256 bytes, keeps
// the order of its conversions.
std::string FormatMessageText(const char *format, ...);
std::string FormatMessageTextV(const char *format, va_list args);
// Loads the resource text (at most 255 characters) and formats it the same
// way.
std::string FormatResourceText(UINT id, ...);
// Loads resource text `id` of the resource library into the string.
void LoadResourceCString(CString &string, UINT id);

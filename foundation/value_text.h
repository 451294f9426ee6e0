// The display text and the type of a script value: what "?" prints, what a
// value looks like in a listing or a message, and the type letters and names
// that TYPE-style functions and messages give.
#pragma once

#include <string>

#include "platform/mfc/string.h"

struct CVar;

// With `letters` the value's type letters ("N", "C", "L", "D", "T", "DT",
// "A", "O", "CB", "FP", "BM", "F", a field's own letter, or "U"); without,
// the type's name from the compiler's message texts.
std::string GetValueTypeName(const CVar &value, bool letters);
// The name of the type those letters stand for ("U"'s for letters no type has).
std::string GetTypeLettersName(const std::string &letters);

// The value's display text: numbers by the number formatter (an integer
// right-aligned in 10 characters, a float with the decimals setting), dates
// and times by the date and time formatters, a code block as "{source}",
// table fields through the table layer. Blank values give empty text; a
// value of a kind that has no display text raises error 163. `objectName`
// shows a plain object by its dotted path from its form where it has a
// name.
std::string FormatValueToText(const CVar &value, bool objectName);
// The same into a CString.
void FormatValueToCString(CString &string, const CVar &value, bool objectName);

// The source text of one property value as the designer writes it into a
// class: texts as string expressions that read back as the same text,
// numbers without trailing zeros, dates as Date constructions, function
// references by their class-relative name and object references relative
// to the object being written.
#pragma once

#include <string>
#include <string_view>

struct CVar;
class ISupports;

// The text as a script expression that evaluates to the same text. Runs of
// two or more ampersands never stand inside a literal (an xBase line
// comment begins with them), a text holding both quote kinds is joined from
// pieces, and line ends, tabs and backslashes are escaped once.
std::string StringExpression(std::string_view text);

// The text's line ends, tabs and backslashes escaped as a literal's
// characters.
std::string EscapeSourceText(std::string_view text);

// The number's text with four decimals and "." as the point, trailing zeros
// of the decimals and a bare point removed, leading blanks removed.
std::string NumberSource(const CVar &value);

// Whether `value`'s kind is written as a text, a date or a number.
bool IsTextValue(const CVar &value);
bool IsDateValue(const CVar &value);
bool IsNumberValue(const CVar &value);

// The value's source. `current` is the object whose block is being written
// (null for none); `asPath` writes an object value as its dotted path.
std::string ValueSource(const CVar &value, ISupports *current, bool asPath);

// An object's dotted path made relative to `current`: the part up to the
// first "." is replaced by one "parent." per ancestor of `current`, when the
// value stands in the same tree as `current`.
std::string RelativeObjectPath(const std::string &path, ISupports *value, ISupports *current);

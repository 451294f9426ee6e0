// The default picture templates of dates and times, and the reading of a
// date text typed into a template back into its digits. The template edit
// checks a date with `DateTextToDigits` and starts from these templates; the
// display formatter takes them when a date or time value has no template.
#pragma once

#include <string>

struct CVar;

// The blank time text with every blank a "9": "99:99:99" with the time
// separator setting.
std::string BuildTimeTemplate();
// The blank date-and-time text with every blank a "9" except the one that
// separates the date from the time.
std::string BuildDateTimeTemplate();
// "99999999" laid out as a date of the current format: the separators and
// the century setting's year width ("99/99/9999").
std::string BuildDateTemplateFromFormat();

// Reads the day, month and year of a date text of the current format and
// century setting into `digits`: eight digits YYYYMMDD, and a "B" after them
// when the text holds " BC". A blank part becomes zeros. A two-digit year
// takes its century from `reference` (a date value or a date, date-time or
// SQL date field; 19 without one or for a blank or non-positive year); a
// four-digit year whose last two places are blank is a two-digit year of the
// current century. Answers true when the year, the month and the day are all
// blank (an empty date).
bool DateTextToDigits(const char *text, std::string &digits, const CVar *reference);

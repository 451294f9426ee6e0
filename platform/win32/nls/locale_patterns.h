// What a locale's settings are read from in its calendar data: the date and
// time patterns (date order and separator, century, clock and time
// separator: the short and medium date and the short time, as the locale's
// date formatters use them) and the AM and PM markers.
#pragma once

#include <unicode/locid.h>
#include <unicode/unistr.h>

struct DateTimePatterns {
  icu::UnicodeString shortDate;
  icu::UnicodeString mediumDate;
  icu::UnicodeString shortTime;
};

// Straight from the locale's calendar data, where a date formatter takes
// them (its calendar's patterns, else the Gregorian), without building three
// formatters with their calendar, time zone and number formats. False for a
// locale ICU has no data of its own for: a formatter then mixes the default
// locale's patterns with the region's hour cycle.
bool PatternsFromCalendarData(const icu::Locale &locale, DateTimePatterns &patterns);
// From the locale's date formatters themselves.
DateTimePatterns PatternsFromFormatters(const icu::Locale &locale);
// The first where it answers, else the second.
DateTimePatterns LocaleDateTimePatterns(const icu::Locale &locale);
// The AM and PM markers straight from the locale's calendar data, where the
// date format symbols take them; false for a locale without data of its own.
bool AmPmFromCalendarData(const icu::Locale &locale, icu::UnicodeString &am, icu::UnicodeString &pm);

// Dates as day numbers. Every date of the system (script Date values, table
// fields, date literals, date entry fields, output) is a signed 32-bit Julian
// day number and converts through here: the day-number rules over the
// proleptic Gregorian calendar, the eleven date formats with the century
// setting and the date separator, the BC mark, and the parsing of date texts.
//
// Years before the common era are negative (-1 is 1 BC) and count their days
// downward: 1 January of 1 BC is 1721424, 31 December of 1 BC is 1721059 and
// 1 January of 2 BC is 1721058. BC leap years are 1 BC, 5 BC, 9 BC, ...
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kBlankDay = 2147483647;
constexpr int32_t kBlankTime = -1;
constexpr int32_t kFirstDayOfYearOne = 1721426;  // 1 January of year 1

// A date and time: the day number and the milliseconds since midnight (0 to
// 86399999). Script dates, times and date-times all hold one.
struct DatePair {
  int32_t day;
  int32_t ms;
};

// ---- Day numbers ----
// The day number of 31 December of the year before (year 1 and later).
int32_t JulianDayOfYear(int32_t year);
// The day of the year of a date: the day plus the days before the month.
int32_t JulianDayOfMonth(int32_t year, int month, int day);
// The day number of a date. The month is normalised into 1-12 by moving
// whole years; the day is not checked against the month (31 February runs
// into March). With twoDigitYear, 1900 is added to the year. Year 0, month 1
// and day 0 together give the blank date, and so does a year 0 left after
// normalising or a day number outside 32 bits.
int32_t DayNumberFromParts(int32_t year, int month, int day, bool twoDigitYear);
// From the eight digits YYYYMMDD; eight blanks give the blank date.
int32_t DayNumberFromDigits(const char *digits);

// ---- Splitting ----
// The shared record that each split overwrites.
struct DateParts {
  int32_t year = 0;
  int32_t month = 0;  // 1-12
  int32_t day = 0;    // day of the month
};
DateParts &SplitDateParts();
// Sets the record's year and returns the day of the year.
int32_t SplitJulianDay(int32_t dayNumber);
// Sets the record's month and day from its year and the day of the year.
void SplitDayOfYear(int32_t dayOfYear);
// The parts of a day number; 0 for the blank date.
int32_t YearOfJulianDay(int32_t dayNumber);
int32_t MonthOfJulianDay(int32_t dayNumber);
int32_t DayOfJulianDay(int32_t dayNumber);

bool IsLeapYear(int32_t year);
int DaysInMonth(int32_t year, int month);

// Today's day number from the platform's local time.
int32_t Today();

// ---- Text ----
// A date as digits: YYYYMMDD (the year's magnitude, at most 9999) and a
// ninth byte, 1 for a BC year. The form controls' date entries use it.
struct DateDigits {
  char digits[8];
  uint8_t bc;
};
DateDigits FormatDateDigits(int32_t year, int month, int day);
// Eight blanks for the blank date.
DateDigits DayNumberToDigits(int32_t dayNumber);

// Where the day, the month and the year stand in a date text of the
// current format and century setting, and the text's width without a BC
// mark (the year takes 4 characters with the century, else 2).
struct DateTextLayout {
  int day, month, year;
  int width;
};
DateTextLayout CurrentDateTextLayout();

// The date in the current format, century setting and date separator (10
// characters with the century, 8 without, and " BC" after a BC date); the
// blank date gives blanks.
std::string FormatDate(int32_t dayNumber);
std::string FormatToday();
// A digits record in the current format; blank digits stay blank between
// the separators.
std::string FormatDateParts(const DateDigits &digits);

// Reads three numbers in the order of the current format, each starting with
// a digit and followed (the first two) by one separator character of any
// kind; a year of one or two digits is in the 1900s. "BC" after the date, in
// either case, makes the year that year before the common era, as written.
// A text that follows the date gives the blank date unless `rest` is given:
// then a digit there starts the rest, which `rest` receives. A date that
// cannot be read gives the blank date.
int32_t ParseDateText(const char *text, const char **rest = nullptr);
// Whether a date literal's text, up to "}" or its end, holds only blanks and
// separators (an empty date) or three numbers separated twice by the same one
// of "/", ".", "-" or the current date separator.
bool LooksLikeDateLiteral(const char *text);
// Checks a date entry's YYYYMMDD digits: a blank date is valid; else false
// with the message of a year below 1 (a blank year counts as 0), a month
// outside 1-12 or a day outside the month, the month or day message winning.
bool ValidateDateText(const char *digits, std::string *message);

// Engine dates, times and timestamps. A date is the number of days since
// 0001-01-01, that day being 1, in the proleptic Gregorian calendar, for
// years 0 to 9999 (year 0 is a leap year, its days count 0 and below). A time
// is milliseconds since midnight. A timestamp is date * 86,400,000 plus the
// time, as a double: the on-disk forms of Paradox tables, so that driver
// copies bytes.
#pragma once

#include <cstdint>

constexpr uint32_t kMsPerDay = 86400000;

// False for a month, day or year outside the calendar.
bool EncodeDate(int month, int day, int year, int32_t &date);
bool DecodeDate(int32_t date, int &month, int &day, int &year);

// Times of day and date-time pairs. A time is the milliseconds since midnight
// (0 to 86399999, kBlankTime for none); it is shown in the 24-hour form or
// the 12-hour form with the AM and PM texts of the settings, and a date-time
// pair adds and subtracts milliseconds with the day carried over midnight.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dates.h"

constexpr int32_t kMsPerDay = 86400000;

int32_t MakeTime(int hours, int minutes, int msInMinute);
// The parts of a time; the blank time gives 0.
int HoursOf(int32_t ms);
int MinutesOf(int32_t ms);
int SecondsOf(int32_t ms);
int MillisecondsInMinute(int32_t ms);
void SplitTime(int32_t ms, int *hours, int *minutes, int *msInMinute);

// hh:mm:ss with the settings' time separator (8 characters); the 12-hour form
// adds a blank and the AM or PM text (11 characters). The blank time gives
// blanks with the separators.
std::string FormatTime(int32_t ms, bool hours24);
// hh:mm:ss, optionally ".hundredths", then optionally the AM or PM text of
// the settings or the compiler's message texts 68 and 69 (exact case) and
// blanks. The separators are ":" or the settings' time separator. Any
// failure gives kBlankTime.
int32_t ParseTimeText(const char *text);

// The date, a blank and the time (in the form of the 24-hour setting, or
// always 24-hour).
std::string FormatDateTime(DatePair pair);
std::string FormatDateTime24(DatePair pair);
// The date and, when a time follows it, the time: a blank date gives the
// blank time; a date without a readable time gives time 0.
DatePair ParseDateTimeText(const char *text);

// Adds a delta of less than a day to a time; returns the day carry: -1 when
// the sum fell below midnight, +1 when it reached the next day, else 0.
int AddMilliseconds(int32_t *ms, int32_t delta);
// Adds days; a day number that would leave 32 bits makes the pair blank
// (blank date and time). A blank date stays blank.
void AddDays(DatePair *pair, int64_t days);
// Adds milliseconds (whole days and the rest); a blank date stays blank.
void AddToDateTime(DatePair *pair, long double ms);
// a - b in milliseconds; 0 when either date is blank.
long double DateTimeDifference(DatePair a, DatePair b);
// The day difference when the days differ, else the millisecond difference;
// 0 when either date is blank.
int64_t CompareDateTimes(DatePair a, DatePair b);

// The run time's clock: hours x 360000 + minutes x 6000 + seconds x 100 +
// hundredths, from the local time.
int32_t HundredthsSinceMidnight();

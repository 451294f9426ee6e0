// The strict reading of a time that an edit checks before it stores one:
// hours, minutes and seconds, each part checked on its own, so that the
// message can name the part that is wrong.
#pragma once

#include <cstdint>

// Which part of a time text failed.
constexpr int kTimePartHours = 0;
constexpr int kTimePartMinutes = 1;
constexpr int kTimePartSeconds = 2;
constexpr int kTimePartRest = 3;  // the AM or PM text, or what follows the time

// "hh:mm[:ss[.hh]]" with ":" or the settings' time separator, blanks
// allowed around the numbers, then optionally the settings' AM or PM text
// (a 12-hour time: hours 1 to 12). The milliseconds of the time, or -1 with
// the failing part in *errorCode.
int32_t ParseTimeParts(const char *text, int *errorCode);

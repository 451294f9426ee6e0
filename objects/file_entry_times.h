// The dates and times of a directory entry as the File class and the
// Array class's listings show them: the local date as a day number and the
// local time of day as hours, minutes and seconds of two digits each joined
// by the time separator of the run-time settings (8 characters). A time of
// zero is one the file system does not keep (a creation time, on Linux
// where the file system keeps no birth time).
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <string>

bool IsZeroFileTime(const FILETIME &time);
// The blank day when the time cannot be converted.
int32_t LocalDayOfFileTime(const FILETIME &time);
// Empty when the time cannot be converted.
std::string LocalTimeTextOfFileTime(const FILETIME &time);

// Local dates and times of directory entries.
#include "objects/file_entry_times.h"

#include "foundation/dates.h"
#include "foundation/find_file.h"
#include "foundation/runtime_settings.h"

#include <cstdio>

// Converts a directory entry's times to local time, as a day number or as clock text, each with
// its own blank answer when the conversion fails.
bool IsZeroFileTime(const FILETIME &time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

int32_t LocalDayOfFileTime(const FILETIME &time) {
  SYSTEMTIME local;
  if (!FileTimeToLocalSystemTime(time, &local)) return kBlankDay;
  return DayNumberFromParts(local.wYear, local.wMonth, local.wDay, false);
}

std::string LocalTimeTextOfFileTime(const FILETIME &time) {
  SYSTEMTIME local;
  if (!FileTimeToLocalSystemTime(time, &local)) return "";
  const char separator = GetRuntimeSettings().timeSeparator;
  char text[32];
  // The remainders hold each part to two digits: 9:05:07 with ':' as separator gives 09:05:07.
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02u", local.wHour % 100u, separator, local.wMinute % 100u, separator,
                local.wSecond % 100u);
  return text;
}

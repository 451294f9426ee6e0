// Dates and times the Windows way: FILETIME (100-nanosecond intervals since
// 1601), SYSTEMTIME, MS-DOS date and time words and the time-zone record, all
// read from the process clock (clock.h) and the system's zone database (TZ).
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "platform/win32/types.h"

// The C library's time of a file: seconds and nanoseconds since 1970.
using LinuxTime = decltype(std::declval<struct stat>().st_mtim);

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFF

// ---- GetSystemTime ----
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
// ---- GetLocalTime ----
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// ---- GetSystemTimeAsFileTime ----
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// ---- GetTickCount ----
DWORD GetTickCount();

// ---- FileTimeToSystemTime ----
BOOL FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime);
// ---- SystemTimeToFileTime ----
BOOL SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime);
// ---- FileTimeToLocalFileTime ----
// As on Windows, the bias in force now (daylight time included) is applied,
// whatever the bias was on the date converted.
BOOL FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime);
// ---- LocalFileTimeToFileTime ----
BOOL LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime);
// ---- FileTimeToDosDateTime ----
// Seconds are kept in two-second steps, rounded down; years 1980 to 2107.
BOOL FileTimeToDosDateTime(const FILETIME *lpFileTime, WORD *lpFatDate, WORD *lpFatTime);
// ---- DosDateTimeToFileTime ----
BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime);
// ---- CompareFileTime ----
LONG CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2);
// ---- GetTimeZoneInformation ----
// The zone's rules for the current year, taken from the zone database through
// TZ. Windows gives long names ("Eastern Standard Time"); the zone database
// has abbreviations ("EST"), which are given instead.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// Helpers for the rest of the layer.
// Days since 1 January 1970 of a date of the proleptic Gregorian calendar,
// and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d);
void CivilFromDays(LONGLONG z, LONGLONG &y, unsigned &m, unsigned &d);
int DaysInCivilMonth(LONGLONG year, int month);
ULONGLONG FileTimeToQuad(const FILETIME &ft);
FILETIME QuadToFileTime(ULONGLONG quad);
// A Linux time stamp as a FILETIME; zero for a time before 1601.
FILETIME LinuxTimeToFileTime(const LinuxTime &ts);
LinuxTime FileTimeToLinuxTime(const FILETIME &ft);

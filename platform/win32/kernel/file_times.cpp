// Time conversions over the process clock and the C library's zone rules.
#include "platform/win32/kernel/file_times.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/last_error.h"

namespace {

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME ticks
constexpr LONGLONG kSecondsPerDay = 86400;

bool IsLeap(LONGLONG year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Splits the quad into days since 1970, the second of the day and leftover ticks, then lets
// CivilFromDays find the date. The quad is read as signed. Quad 0 gives days = -134774, which
// comes out as Monday, 1 January 1601.
SYSTEMTIME QuadToSystemTime(ULONGLONG quad) {
  LONGLONG ticks = static_cast<LONGLONG>(quad) - kUnixEpoch;
  // Rounds down, since C++ division rounds toward zero and would leave a negative remainder before
  // 1970. One tick before the epoch gives seconds = -1 and remainder = 9999999, which is 999
  // milliseconds.
  LONGLONG seconds = ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
  LONGLONG remainder = ticks - seconds * kTicksPerSecond;
  LONGLONG days = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  LONGLONG secondOfDay = seconds - days * kSecondsPerDay;
  LONGLONG year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  // days % 7 can be as low as -6; adding 11 makes it positive and puts day 0 on 4, with Sunday as
  // 0. For -134774 the steps are -3, 8 and 1.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<WORD>(secondOfDay / 3600);
  st.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<WORD>(secondOfDay % 60);
  st.wMilliseconds = static_cast<WORD>(remainder / 10000);
  return st;
}

// Leaves quad untouched on failure and ignores wDayOfWeek. The upper year limit keeps the tick
// count within a signed 64-bit value.
bool SystemTimeToQuad(const SYSTEMTIME &st, ULONGLONG &quad) {
  // The month is tested before the day because DaysInCivilMonth indexes its table with month - 1.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInCivilMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  LONGLONG seconds = DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kSecondsPerDay + st.wHour * 3600 +
                     st.wMinute * 60 + st.wSecond;
  quad = static_cast<ULONGLONG>(kUnixEpoch + seconds * kTicksPerSecond + st.wMilliseconds * 10000LL);
  return true;
}

// The zone's offset east of UTC, in seconds, at a moment (FILETIME ticks).
long OffsetAt(ULONGLONG quad, bool *daylight = nullptr, const char **zoneName = nullptr) {
  // localtime_r need not reread TZ by itself; tzset makes a changed zone count from this call on.
  tzset();
  time_t t = static_cast<time_t>((static_cast<LONGLONG>(quad) - kUnixEpoch) / kTicksPerSecond);
  tm local;
  if (!localtime_r(&t, &local)) return 0;
  if (daylight) *daylight = local.tm_isdst > 0;
  // The name points into the C library's storage, which a later tzset may change, so
  // GetTimeZoneInformation copies it into a std::string before the next OffsetAt.
  if (zoneName) *zoneName = local.tm_zone;
  return local.tm_gmtoff;
}

// The moment at which daylight time starts or ends within (from, to], found by
// halving; both ends are Unix seconds and differ in their daylight state.
time_t FindTransition(time_t from, time_t to) {
  auto isDst = [](time_t t) {
    tm local;
    localtime_r(&t, &local);
    return local.tm_isdst > 0;
  };
  bool start = isDst(from);
  // from keeps the starting state and to the opposite one, so once they are a second apart, to is
  // the first second of the new state. A day of 86400 seconds takes at most 17 halvings.
  while (to - from > 1) {
    time_t mid = from + (to - from) / 2;
    if (isDst(mid) == start) from = mid;
    else to = mid;
  }
  return to;
}

// A transition as Windows records it: month, weekday, the week of the month
// (5 for the last) and the local clock time at which it happens, read on the
// clock in force before it.
SYSTEMTIME TransitionRule(time_t moment, long offsetBefore) {
  // Adding the old offset gives the wall clock reading as the change happens. For EST5EDT in 2024,
  // 10 March 07:00 UTC less 5 hours reads 02:00.
  SYSTEMTIME local = QuadToSystemTime(static_cast<ULONGLONG>(kUnixEpoch + (moment + offsetBefore) * kTicksPerSecond));
  SYSTEMTIME rule = {};
  rule.wMonth = local.wMonth;
  rule.wDayOfWeek = local.wDayOfWeek;
  // If seven more days would leave the month, this is its last such weekday. 10 March gives 9 / 7
  // + 1 = 2; 27 October gives 34 > 31, so 5 rather than 4.
  rule.wDay = local.wDay + 7 > DaysInCivilMonth(local.wYear, local.wMonth) ? 5 : (local.wDay - 1) / 7 + 1;
  rule.wHour = local.wHour;
  rule.wMinute = local.wMinute;
  rule.wSecond = local.wSecond;
  return rule;
}

// Stops at 31 characters so that the terminator fits the 32-element name fields. A null name gives
// an empty string, and the cast keeps bytes above 0x7F from being sign-extended.
void CopyZoneName(WCHAR *to, const char *name) {
  size_t i = 0;
  for (; name && name[i] && i < 31; ++i) to[i] = static_cast<unsigned char>(name[i]);
  to[i] = 0;
}

}  // namespace

int DaysInCivilMonth(LONGLONG year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Counts years from 1 March so that the leap day comes last. 1970-01-01 becomes y = 1969, era 4,
// yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0. The date is not validated
// here.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before each month: 0, 31, 61, 92
  // and so on.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG &y, unsigned &m, unsigned &d) {
  z += 719468;
  LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters on an era's final day:
  // doe = 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<LONGLONG>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 of the March-based year are January and February, which belong to the next
  // calendar year.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

ULONGLONG FileTimeToQuad(const FILETIME &ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME QuadToFileTime(ULONGLONG quad) {
  return FILETIME{static_cast<DWORD>(quad), static_cast<DWORD>(quad >> 32)};
}

FILETIME LinuxTimeToFileTime(const LinuxTime &ts) {
  LONGLONG ticks = kUnixEpoch + static_cast<LONGLONG>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
  return QuadToFileTime(ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks));
}

LinuxTime FileTimeToLinuxTime(const FILETIME &ft) {
  LONGLONG ticks = static_cast<LONGLONG>(FileTimeToQuad(ft)) - kUnixEpoch;
  // Rounds down so that tv_nsec is never negative: one tick before 1970 becomes tv_sec = -1 and
  // tv_nsec = 999999900.
  LONGLONG seconds = ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
  LinuxTime ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((ticks - seconds * kTicksPerSecond) * 100);
  return ts;
}

// ---- GetSystemTime ----
void GetSystemTime(LPSYSTEMTIME lpSystemTime) { *lpSystemTime = QuadToSystemTime(CurrentClock().Now()); }

// ---- GetLocalTime ----
void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  ULONGLONG now = CurrentClock().Now();
  *lpSystemTime = QuadToSystemTime(now + OffsetAt(now) * kTicksPerSecond);
}

// ---- GetSystemTimeAsFileTime ----
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  *lpSystemTimeAsFileTime = QuadToFileTime(CurrentClock().Now());
}

// ---- GetTickCount ----
DWORD GetTickCount() { return static_cast<DWORD>(CurrentClock().Milliseconds()); }

// ---- FileTimeToSystemTime ----
BOOL FileTimeToSystemTime(const FILETIME *lpFileTime, LPSYSTEMTIME lpSystemTime) {
  ULONGLONG quad = FileTimeToQuad(*lpFileTime);
  // QuadToSystemTime works on signed ticks, so a quad with its top bit set would be read as
  // negative.
  if (quad > 0x7FFFFFFFFFFFFFFFULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpSystemTime = QuadToSystemTime(quad);
  return TRUE;
}

// ---- SystemTimeToFileTime ----
BOOL SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, LPFILETIME lpFileTime) {
  ULONGLONG quad;
  if (!SystemTimeToQuad(*lpSystemTime, quad)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = QuadToFileTime(quad);
  return TRUE;
}

// ---- FileTimeToLocalFileTime ----
BOOL FileTimeToLocalFileTime(const FILETIME *lpFileTime, LPFILETIME lpLocalFileTime) {
  // The offset may be negative; the unsigned addition then wraps modulo 2^64, which amounts to a
  // subtraction.
  LONGLONG bias = OffsetAt(CurrentClock().Now()) * kTicksPerSecond;
  *lpLocalFileTime = QuadToFileTime(FileTimeToQuad(*lpFileTime) + bias);
  return TRUE;
}

// ---- LocalFileTimeToFileTime ----
BOOL LocalFileTimeToFileTime(const FILETIME *lpLocalFileTime, LPFILETIME lpFileTime) {
  LONGLONG bias = OffsetAt(CurrentClock().Now()) * kTicksPerSecond;
  *lpFileTime = QuadToFileTime(FileTimeToQuad(*lpLocalFileTime) - bias);
  return TRUE;
}

// ---- FileTimeToDosDateTime ----
BOOL FileTimeToDosDateTime(const FILETIME *lpFileTime, WORD *lpFatDate, WORD *lpFatTime) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(lpFileTime, &st)) return FALSE;
  // The year has seven bits, 0 to 127 above 1980. 2024-02-29 packs as 44 << 9 | 2 << 5 | 29 =
  // 22621, and 13:45:31 as 13 << 11 | 45 << 5 | 15 = 28079.
  if (st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

// ---- DosDateTimeToFileTime ----
BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime) {
  SYSTEMTIME st = {};
  // The bit fields can hold impossible values such as month 0, hour 24 or second 62;
  // SystemTimeToFileTime refuses them and sets the error.
  st.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
  st.wMonth = static_cast<WORD>((wFatDate >> 5) & 15);
  st.wDay = static_cast<WORD>(wFatDate & 31);
  st.wHour = static_cast<WORD>(wFatTime >> 11);
  st.wMinute = static_cast<WORD>((wFatTime >> 5) & 63);
  st.wSecond = static_cast<WORD>((wFatTime & 31) * 2);
  return SystemTimeToFileTime(&st, lpFileTime);
}

// ---- CompareFileTime ----
LONG CompareFileTime(const FILETIME *lpFileTime1, const FILETIME *lpFileTime2) {
  ULONGLONG a = FileTimeToQuad(*lpFileTime1), b = FileTimeToQuad(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

// ---- GetTimeZoneInformation ----
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  TIME_ZONE_INFORMATION info = {};
  ULONGLONG now = CurrentClock().Now();
  bool daylightNow = false;
  const char *currentName = nullptr;
  long currentOffset = OffsetAt(now, &daylightNow, &currentName);

  // Look for the two changes of the current year, a day at a time.
  SYSTEMTIME today = QuadToSystemTime(now);
  time_t yearStart = static_cast<time_t>(DaysFromCivil(today.wYear, 1, 1) * kSecondsPerDay);
  time_t yearEnd = static_cast<time_t>(DaysFromCivil(today.wYear + 1, 1, 1) * kSecondsPerDay);
  time_t toDaylight = 0, toStandard = 0;
  tm local;
  localtime_r(&yearStart, &local);
  bool previous = local.tm_isdst > 0;
  // Compares moments a day apart and hands a day whose ends differ to FindTransition. Running up
  // to yearEnd itself covers a change on 31 December.
  for (time_t t = yearStart + kSecondsPerDay; t <= yearEnd; t += kSecondsPerDay) {
    localtime_r(&t, &local);
    bool dst = local.tm_isdst > 0;
    if (dst != previous) (dst ? toDaylight : toStandard) = FindTransition(t - kSecondsPerDay, t);
    previous = dst;
  }

  // Zero means a change was not found, so a year with just one of them is also reported without
  // rules: zeroed dates, and the present offset and name for both halves.
  if (toDaylight == 0 || toStandard == 0) {
    info.Bias = -currentOffset / 60;
    CopyZoneName(info.StandardName, currentName);
    CopyZoneName(info.DaylightName, currentName);
    *lpTimeZoneInformation = info;
    return TIME_ZONE_ID_UNKNOWN;
  }
  bool dst;
  const char *standardName = nullptr, *daylightName = nullptr;
  long standardOffset = 0, daylightOffset = 0;
  auto quadOf = [](time_t t) { return static_cast<ULONGLONG>(kUnixEpoch + t * kTicksPerSecond); };
  standardOffset = OffsetAt(quadOf(toStandard), &dst, &standardName);
  std::string standard = standardName ? standardName : "";
  daylightOffset = OffsetAt(quadOf(toDaylight), &dst, &daylightName);
  std::string daylight = daylightName ? daylightName : "";
  // Bias counts minutes west of UTC, the reverse of tm_gmtoff: -18000 seconds gives 300, and a
  // daylight offset of -14400 gives a DaylightBias of -60.
  info.Bias = -standardOffset / 60;
  info.StandardBias = 0;
  info.DaylightBias = -(daylightOffset - standardOffset) / 60;
  // Each change is told on the clock it ends, hence the crossed offsets: the return to standard
  // time at 06:00 UTC reads 02:00 at daylight's -4 hours.
  info.StandardDate = TransitionRule(toStandard, daylightOffset);
  info.DaylightDate = TransitionRule(toDaylight, standardOffset);
  CopyZoneName(info.StandardName, standard.c_str());
  CopyZoneName(info.DaylightName, daylight.c_str());
  *lpTimeZoneInformation = info;
  return daylightNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

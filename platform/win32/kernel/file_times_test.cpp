/*
 * Checks the time conversions against written-out dates, and the zone functions against POSIX TZ
 * strings that carry their own rules. Expected moments are mostly built with At, which itself goes
 * through SystemTimeToFileTime; the literal quads for 1601 and 1970 tie that scale to fixed
 * numbers. The zone tests set TZ and a manual clock before calling, because both the offset and
 * the year whose rules are described depend on the current time.
 */
#include "platform/win32/kernel/file_times.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"

namespace {

constexpr ULONGLONG kHour = 36000000000ULL;

// The third SYSTEMTIME field is the weekday, left at 0 because the conversion ignores it. A date
// that is refused fails the calling test through EXPECT_TRUE.
ULONGLONG At(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  SYSTEMTIME st = {year, month, 0, day, hour, minute, second, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return FileTimeToQuad(ft);
}

std::string Text(const SYSTEMTIME &st) {
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d dow %d", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return text;
}

TEST(FileTimes, ConvertsBetweenFileTimesAndSystemTimes) {
  struct Case {
    ULONGLONG quad;
    std::string text;
  } cases[] = {
    {0, "1601-01-01 00:00:00.000 dow 1"},
    {116444736000000000ULL, "1970-01-01 00:00:00.000 dow 4"},
    {At(2024, 2, 29, 13, 45, 31) + 1234567, "2024-02-29 13:45:31.123 dow 4"},
    {At(2107, 12, 31, 23, 59, 59), "2107-12-31 23:59:59.000 dow 6"},
  };
  for (const Case &k : cases) {
    FILETIME ft = QuadToFileTime(k.quad);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(Text(st), k.text);
  }
  // In order: 29 February in a common year, month 13, hour 24, a year before 1601 and 1000
  // milliseconds, each just past its limit.
  SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 1, 24, 0, 0, 0},
                      {1600, 12, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}};
  for (const SYSTEMTIME &st : bad) {
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The smallest quad with the top bit set, one above the largest accepted value.
  FILETIME tooLate = {0, 0x80000000};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

// Converts to DOS words and back, so the loss shows: second 31 is stored as 15 and returns as 30,
// and the 9999999 ticks added to the last date vanish.
TEST(FileTimes, ConvertsToAndFromDosDatesAndTimes) {
  struct Case {
    ULONGLONG quad;
    WORD date, time;
    ULONGLONG back;  // what the DOS words give back
  } cases[] = {
    {At(2024, 2, 29, 13, 45, 31), (44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 15, At(2024, 2, 29, 13, 45, 30)},
    {At(1980, 1, 1), (1 << 5) | 1, 0, At(1980, 1, 1)},
    {At(2107, 12, 31, 23, 59, 58) + 9999999, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29,
     At(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case &k : cases) {
    FILETIME ft = QuadToFileTime(k.quad), back;
    WORD date, time;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_EQ(date, k.date);
    EXPECT_EQ(time, k.time);
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    EXPECT_EQ(FileTimeToQuad(back), k.back);
  }
  FILETIME early = QuadToFileTime(At(1979, 12, 31, 23, 59, 59)), ft;
  WORD date, time;
  EXPECT_FALSE(FileTimeToDosDateTime(&early, &date, &time));
  EXPECT_FALSE(DosDateTimeToFileTime(0, 0, &ft)) << "month 0 is no date";
  EXPECT_FALSE(DosDateTimeToFileTime((1 << 5) | 1, 24 << 11, &ft)) << "hour 24";
}

// The low words are 5 and 0 while the high words are 0 and 2, so a comparison that looked at the
// low word first would get the order wrong.
TEST(FileTimes, ComparesFileTimes) {
  FILETIME a = QuadToFileTime(5), b = QuadToFileTime(1ULL << 33);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

class ZoneTest : public ::testing::Test {
 protected:
  // Standard time is 5 hours behind UTC. Daylight time runs from the second Sunday of March to the
  // first Sunday of November, changing at 02:00 by POSIX default.
  ScopedEnv tz{"TZ", "EST5EDT,M3.2.0,M11.1.0"};
};

TEST_F(ZoneTest, LocalTimeFollowsTheZoneAndTheClock) {
  ScopedManualClock clock(At(2024, 7, 4, 16, 0, 0) + 5000000, 1000);
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(Text(st), "2024-07-04 12:00:00.500 dow 4");
  GetSystemTime(&st);
  EXPECT_EQ(Text(st), "2024-07-04 16:00:00.500 dow 4");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  EXPECT_EQ(FileTimeToQuad(now), At(2024, 7, 4, 16, 0, 0) + 5000000);
  EXPECT_EQ(GetTickCount(), 1000u);
  // Advancing by 250 milliseconds moves the tick count and the system time together, from .500 to
  // .750.
  clock.Advance(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  GetSystemTime(&st);
  EXPECT_EQ(st.wMilliseconds, 750);
}

// Converts a July and a January file time under both a winter and a summer clock. The shift
// follows the clock and not the file's date: in January the July time also moves by 5 hours.
TEST_F(ZoneTest, LocalFileTimesUseTheBiasInForceNow) {
  FILETIME summer = QuadToFileTime(At(2024, 7, 1, 12)), winter = QuadToFileTime(At(2024, 1, 15, 12)), local, back;
  struct Case {
    ULONGLONG now;
    ULONGLONG offset;  // hours behind UTC
  } cases[] = {{At(2024, 1, 10), 5}, {At(2024, 8, 10), 4}};
  for (const Case &k : cases) {
    ScopedManualClock clock(k.now);
    for (FILETIME ft : {summer, winter}) {
      ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
      EXPECT_EQ(FileTimeToQuad(local), FileTimeToQuad(ft) - k.offset * kHour);
      ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
      EXPECT_EQ(FileTimeToQuad(back), FileTimeToQuad(ft));
    }
  }
}

TEST_F(ZoneTest, DescribesTheZoneRules) {
  ScopedManualClock clock(At(2024, 7, 4));
  TIME_ZONE_INFORMATION info;
  EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_DAYLIGHT));
  EXPECT_EQ(info.Bias, 300);
  EXPECT_EQ(info.StandardBias, 0);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.DaylightDate.wMonth, 3);
  EXPECT_EQ(info.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(info.DaylightDate.wDay, 2) << "the second Sunday";
  EXPECT_EQ(info.DaylightDate.wHour, 2);
  EXPECT_EQ(info.StandardDate.wMonth, 11);
  EXPECT_EQ(info.StandardDate.wDay, 1);
  EXPECT_EQ(info.StandardDate.wHour, 2);
  EXPECT_EQ(info.StandardName[0], 'E');
  EXPECT_EQ(info.StandardName[1], 'S');
  EXPECT_EQ(info.DaylightName[1], 'D');
  // The same rules seen from December, so only the returned state is checked again.
  clock.SetNow(At(2024, 12, 1));
  EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_STANDARD));
}

// POSIX offsets count west of UTC, so JST-9 is nine hours east and the bias is -9 * 60 = -540.
// Month 0 in DaylightDate shows that no rule was filled in.
TEST(FileTimesZone, AZoneWithoutDaylightTimeHasNoRules) {
  ScopedEnv tz("TZ", "JST-9");
  ScopedManualClock clock(At(2024, 7, 4));
  TIME_ZONE_INFORMATION info;
  EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
  EXPECT_EQ(info.Bias, -540);
  EXPECT_EQ(info.DaylightDate.wMonth, 0);
}

// In 2024 the changes fall on 31 March and 27 October. The latter is a fourth Sunday but also the
// last, so it must give 5. Both happen at 01:00 UTC, read as 02:00 on the standard clock and 03:00
// on the daylight clock.
TEST(FileTimesZone, TheLastWeekOfAMonthIsWeekFive) {
  ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ScopedManualClock clock(At(2024, 1, 4));
  TIME_ZONE_INFORMATION info;
  EXPECT_EQ(GetTimeZoneInformation(&info), static_cast<DWORD>(TIME_ZONE_ID_STANDARD));
  EXPECT_EQ(info.Bias, -60);
  EXPECT_EQ(info.DaylightDate.wDay, 5);
  EXPECT_EQ(info.DaylightDate.wHour, 2);
  EXPECT_EQ(info.StandardDate.wMonth, 10);
  EXPECT_EQ(info.StandardDate.wDay, 5);
  EXPECT_EQ(info.StandardDate.wHour, 3);
}

}  // namespace

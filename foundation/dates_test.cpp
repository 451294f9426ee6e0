/*
 * Checks day numbers, date texts, date entries, times and date-times against fixed values worked
 * out by hand, and by round trips in which a formatted or composed date is read back or split
 * again. The format, century, separators and AM/PM texts live in one settings record that
 * formatter and parser both read, so tests that change it run on a fixture that restores it.
 * Resource and compiler message texts lie outside that record, and the tests that load them put
 * them back themselves.
 */
#include "foundation/dates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/resource_library.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/module.h"
#include "foundation/compiler_messages.h"

namespace {

// Copies the whole settings record before a test and writes it back afterwards, so a format or
// separator chosen in one test cannot change what a later one sees.
class DateSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetRuntimeSettings(); }
  void TearDown() override { GetRuntimeSettings() = saved_; }

  // Sets the separator on each call, so leaving it out goes back to '/' even after a test has used
  // another one.
  static void Use(int code, bool century, char separator = '/') {
    RuntimeSettings &settings = GetRuntimeSettings();
    settings.dateFormat = static_cast<uint8_t>(code);
    settings.century = century;
    settings.dateSeparator = separator;
  }

 private:
  RuntimeSettings saved_;
};

// BC rows count down from 1 January: 1 BC is a leap year of 366 days, so its 31 December is
// 1721424 - 365 = 1721059. For 1 March of 5 BC, 1 January is 1719963 and 60 days (31 + 29) come
// off, giving 1719903. Months wrap by whole years: month -12 of 2000 is December 1998, and month
// -23 of 1999 is January 1997.
TEST(DayNumbers, FollowTheGregorianRuleAndTheBlankDate) {
  struct {
    int32_t year;
    int month, day;
    int32_t dayNumber;
  } cases[] = {
      {1, 1, 1, 1721426},
      {2000, 1, 1, 2451545},
      {1961, 1, 1, 2437301},
      {2010, 12, 31, 2455562},
      {2011, 1, 1, 2455563},
      {1900, 2, 29, 2415080},  // 1900 is not leap: 1 March
      {1900, 3, 1, 2415080},
      {2000, 2, 29, 2451604},  // 2000 is
      {1999, 13, 1, 2451545},  // month 13 is January of the next year
      {2000, 0, 1, 2451514},   // month 0 is December of the one before
      {2000, -12, 1, 2451149},
      {-1, 1, 1, 1721424},     // 1 BC counts downward
      {-1, 12, 31, 1721059},
      {-2, 1, 1, 1721058},
      {-5, 3, 1, 1719903},
      {0, 1, 0, kBlankDay},
      {0, 6, 15, kBlankDay},   // there is no year 0
      {6000000, 1, 1, kBlankDay},
      {2000, 2147483647, 1, kBlankDay},  // years out of 32 bits
      {1999, -23, 1, DayNumberFromParts(1997, 1, 1, false)},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DayNumberFromParts(c.year, c.month, c.day, false), c.dayNumber)
        << c.year << "-" << c.month << "-" << c.day;
  }
  EXPECT_EQ(DayNumberFromParts(96, 7, 1, true), DayNumberFromParts(1996, 7, 1, false));
  EXPECT_EQ(DayNumberFromDigits("20000101"), 2451545);
  EXPECT_EQ(DayNumberFromDigits("        "), kBlankDay);
  // The year-start table of 1961 to 2010 that the system carried is the rule.
  EXPECT_EQ(JulianDayOfYear(1961), 2437300);
  // The value is 31 December 2009, so adding day 365 gives 2455562, the number the table above has
  // for 31 December 2010.
  EXPECT_EQ(JulianDayOfYear(2010), 2455197);
}

// The last day of the month comes from DaysInMonth, so the round trip also covers 29 February in
// leap years on both sides of the era, such as 2000 and -5.
TEST(DayNumbers, SplitBackIntoTheirParts) {
  const int32_t years[] = {-4713, -401, -5, -2, -1, 1, 4, 100, 1582, 1900, 1961, 2000, 2010, 9999, 123456};
  for (int32_t year : years) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 28, DaysInMonth(year, month)}) {
        int32_t n = DayNumberFromParts(year, month, day, false);
        EXPECT_EQ(YearOfJulianDay(n), year) << n;
        EXPECT_EQ(MonthOfJulianDay(n), month) << n;
        EXPECT_EQ(DayOfJulianDay(n), day) << n;
      }
    }
  }
  EXPECT_EQ(YearOfJulianDay(kBlankDay), 0);
  EXPECT_EQ(MonthOfJulianDay(kBlankDay), 0);
  EXPECT_EQ(DayOfJulianDay(kBlankDay), 0);
  // The order matters from here on: SplitJulianDay leaves the year 2000 in the shared record, and
  // SplitDayOfYear reads it from there. Day 60 is 29 February only because that year is leap; in a
  // common year it would be 1 March.
  EXPECT_EQ(SplitJulianDay(2451545 + 59), 60);
  EXPECT_EQ(SplitDateParts().year, 2000);
  SplitDayOfYear(60);
  EXPECT_EQ(SplitDateParts().month, 2);
  EXPECT_EQ(SplitDateParts().day, 29);
}

TEST(DayNumbers, TodayComesFromTheProcessClock) {
  // 15 March 2021 12:00 UTC in 100-nanosecond steps since 1601; noon keeps
  // the local date the same in every zone the tests run in.
  ScopedManualClock clock(132602832000000000ULL);
  int32_t today = Today();
  EXPECT_EQ(YearOfJulianDay(today), 2021);
  EXPECT_EQ(MonthOfJulianDay(today), 3);
  // One day of slack covers zones twelve or more hours ahead of UTC, where it is already the 16th.
  // Month and year need none, as the date lies in the middle of a month.
  EXPECT_NEAR(DayOfJulianDay(today), 15, 1);
}

TEST_F(DateSettingsTest, FormatsInTheElevenFormatsWithAndWithoutCentury) {
  const int32_t july1 = DayNumberFromParts(1996, 7, 1, false);
  // Indexed by format code, then by century setting. Codes 0, 7 and 9 put the month first, 1, 6
  // and 8 the year, and the rest the day. Day 1 and month 7 differ, so a swapped order shows.
  const char *expected[11][2] = {
      {"07/01/96", "07/01/1996"}, {"96/07/01", "1996/07/01"}, {"01/07/96", "01/07/1996"},
      {"01/07/96", "01/07/1996"}, {"01/07/96", "01/07/1996"}, {"01/07/96", "01/07/1996"},
      {"96/07/01", "1996/07/01"}, {"07/01/96", "07/01/1996"}, {"96/07/01", "1996/07/01"},
      {"07/01/96", "07/01/1996"}, {"01/07/96", "01/07/1996"},
  };
  for (int code = 0; code <= 10; ++code) {
    for (int century = 0; century <= 1; ++century) {
      Use(code, century);
      EXPECT_EQ(FormatDate(july1), expected[code][century]) << "code " << code << " century " << century;
      // Every format reads back what it writes.
      EXPECT_EQ(ParseDateText(FormatDate(july1).c_str()), july1) << "code " << code;
    }
  }
  // The separator comes from the settings and not from the format code, so the same order can be
  // written with any of them.
  Use(1, true, '.');
  EXPECT_EQ(FormatDate(july1), "1996.07.01");
  Use(4, false, '-');
  EXPECT_EQ(FormatDate(july1), "01-07-96");
}

// A blank date keeps the width of a written one, 10 or 8 characters, so columns stay aligned.
// Years above 9999 are written as 9999, so such a text does not read back as the same day.
TEST_F(DateSettingsTest, FormatsBlankFarAndBcDates) {
  Use(9, true);
  EXPECT_EQ(FormatDate(kBlankDay), "          ");
  EXPECT_EQ(FormatDate(DayNumberFromParts(-44, 3, 15, false)), "03/15/0044 BC");
  EXPECT_EQ(FormatDate(DayNumberFromParts(12345, 1, 2, false)), "01/02/9999");
  Use(9, false);
  EXPECT_EQ(FormatDate(kBlankDay), "        ");
  EXPECT_EQ(FormatDate(DayNumberFromParts(-44, 3, 15, false)), "03/15/44 BC");

  // The digits hold only the size of the year, 0044 for -44, and the era sits in the ninth byte.
  // The array has no terminator, hence the explicit length of 8.
  DateDigits digits = DayNumberToDigits(DayNumberFromParts(-44, 3, 15, false));
  EXPECT_EQ(std::string(digits.digits, 8), "00440315");
  EXPECT_EQ(digits.bc, 1);
  EXPECT_EQ(std::string(DayNumberToDigits(kBlankDay).digits, 8), "        ");
  Use(2, true, '.');
  // Blank month digits stay as two blanks in their place, while the parts around them still move
  // into the day-first order.
  EXPECT_EQ(FormatDateParts(DateDigits{{'1', '9', '9', '6', ' ', ' ', '0', '1'}, 0}), "01.  .1996");
}

TEST_F(DateSettingsTest, ParsesInTheOrderOfTheFormat) {
  // The century setting is on throughout, yet short years are still read: the number of digits
  // typed decides, so "96" is 1996 and "0096" is the year 96. A BC mark switches the 1900s rule
  // off, so "44 BC" is -44. The 30th of February 1999 lands two days past the 28th, on 2 March.
  struct {
    int code;
    const char *text;
    int32_t year;
    int month, day;
  } cases[] = {
      {0, "7/1/96", 1996, 7, 1},
      {0, "7/1/2096", 2096, 7, 1},
      {0, "1/1/5", 1905, 1, 1},
      {0, "  7 / 1 / 96  ", 1996, 7, 1},
      {0, "7x1y96", 1996, 7, 1},      // any one character separates
      {2, "1.7.1996", 1996, 7, 1},
      {8, "1996-07-01", 1996, 7, 1},
      {8, "96/7/1", 1996, 7, 1},
      {0, "7/1/0096", 96, 7, 1},      // four digits are taken as written
      {0, "2/30/1999", 1999, 3, 2},   // the day runs into the next month
      // BC: the year before the common era, as written.
      {0, "3/15/44 BC", -44, 3, 15},
      {0, "3/15/44bc", -44, 3, 15},
      {0, "3/15/0044 Bc", -44, 3, 15},
      {2, "15.3.1 BC", -1, 3, 15},
  };
  for (const auto &c : cases) {
    Use(c.code, true);
    EXPECT_EQ(ParseDateText(c.text), DayNumberFromParts(c.year, c.month, c.day, false)) << c.text;
  }
  Use(0, true);
  // Refused in turn for missing numbers, a part that does not start with a digit, text after the
  // date that is not BC, and a year 0, which does not exist in either era.
  const char *blank[] = {"", "7/1", "7/1/", "7/x/96", "/1/96", "7/1/96 AD", "  /  /    ", "7/1/0 BC"};
  for (const char *text : blank) EXPECT_EQ(ParseDateText(text), kBlankDay) << text;
  // A BC date written by the formatter reads back as the same day.
  int32_t ides = DayNumberFromParts(-44, 3, 15, false);
  EXPECT_EQ(ParseDateText(FormatDate(ides).c_str()), ides);
}

// Without a rest pointer, trailing text spoils the date. With one, only a digit may start the
// rest, so "noon" still gives a blank date. A date with nothing behind it leaves null in the
// pointer, which tells a caller that no time follows.
TEST_F(DateSettingsTest, TextAfterTheDateIsTheRestOnlyWhenAskedFor) {
  Use(0, true);
  const char *rest = nullptr;
  EXPECT_EQ(ParseDateText("7/1/1996 10:30:00"), kBlankDay);
  EXPECT_EQ(ParseDateText("7/1/1996 10:30:00", &rest), DayNumberFromParts(1996, 7, 1, false));
  EXPECT_STREQ(rest, "10:30:00");
  EXPECT_EQ(ParseDateText("7/1/44 BC 10:30:00", &rest), DayNumberFromParts(-44, 7, 1, false));
  EXPECT_STREQ(rest, "10:30:00");
  EXPECT_EQ(ParseDateText("7/1/1996 noon", &rest), kBlankDay);
  EXPECT_EQ(ParseDateText("7/1/1996", &rest), DayNumberFromParts(1996, 7, 1, false));
  EXPECT_EQ(rest, nullptr);
}

TEST_F(DateSettingsTest, RecognisesDateLiterals) {
  // The colon is not one of the fixed separators, so "7:1:96" and "::}" pass only because it is
  // the current one. The comma is neither, and "7/1.96" fails for mixing two.
  Use(0, true, ':');
  struct {
    const char *text;
    bool date;
  } cases[] = {
      {"  /  /    }", true}, {"", true},          {"..", true},        {"::}", true},
      {"7/1/96}", true},     {"7.1.96", true},    {" 7 - 1 - 96 }", true}, {"7:1:96", true},
      {"7/1.96", false},     {"7/1", false},      {"7/1/96 x}", false},   {"a/b/c", false},
      {"7,1,96", false},
  };
  for (const auto &c : cases) EXPECT_EQ(LooksLikeDateLiteral(c.text), c.date) << c.text;
}

TEST(DateEntries, AreValidatedWithTheResourceMessages) {
  // The messages come from this library's resources, so the test stops here if it cannot be
  // loaded.
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  ASSERT_NE(library, nullptr);
  SetResourceModule(library);
  struct {
    const char *digits;
    bool valid;
    const char *message;
  } cases[] = {
      {"        ", true, ""},
      {"19960701", true, ""},
      {"20000229", true, ""},
      {"00000101", false, "The year is not valid."},
      {"    0101", false, "The year is not valid."},
      {"19961301", false, "The month is not valid."},
      {"19000229", false, "The day is not valid for this month."},
      {"19960700", false, "The day is not valid for this month."},
      {"00001301", false, "The month is not valid."},  // the month message wins
  };
  for (const auto &c : cases) {
    std::string message;
    EXPECT_EQ(ValidateDateText(c.digits, &message), c.valid) << c.digits;
    EXPECT_EQ(message, c.message) << c.digits;
  }
  // The resource module is unset before the library is freed, so later lookups do not use an
  // unloaded handle.
  SetResourceModule(nullptr);
  FreeLibrary(library);
}

class TimeTest : public DateSettingsTest {
 protected:
  void SetUp() override {
    // The base must save the settings first; otherwise the texts set below would be saved and then
    // restored as if they were the originals.
    DateSettingsTest::SetUp();
    RuntimeSettings &settings = GetRuntimeSettings();
    std::strcpy(settings.amText, "AM");
    std::strcpy(settings.pmText, "PM");
    settings.timeSeparator = ':';
  }
};

TEST_F(TimeTest, FormatsInTheTwoClockForms) {
  // The third argument of MakeTime is in milliseconds and covers the seconds: 9999 is 9.999
  // seconds, written as "09" because the fraction is dropped and not rounded.
  struct {
    int32_t ms;
    const char *h24;
    const char *h12;
  } cases[] = {
      {0, "00:00:00", "12:00:00 AM"},
      {MakeTime(12, 0, 0), "12:00:00", "12:00:00 PM"},
      {MakeTime(13, 5, 9999), "13:05:09", "01:05:09 PM"},
      {MakeTime(23, 59, 59999), "23:59:59", "11:59:59 PM"},
      {kBlankTime, "  :  :  ", "  :  :     "},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormatTime(c.ms, true), c.h24);
    EXPECT_EQ(FormatTime(c.ms, false), c.h12);
  }
  GetRuntimeSettings().timeSeparator = '.';
  EXPECT_EQ(FormatTime(MakeTime(1, 2, 3000), true), "01.02.03");
}

TEST_F(TimeTest, ParsesTimesWithHundredthsAndTheDayHalves) {
  // Stands in for the compiler's message table with only the two day-half texts; other numbers
  // give an empty text.
  LoadCompilerMessages([](int id) {
    if (id == 20068) return std::string("vorm.");
    if (id == 20069) return std::string("nachm.");
    return std::string();
  });
  // The digits after the point count hundredths, not a decimal fraction: ".5" is 5 hundredths, so
  // 37815000 + 50. Three digits are refused. With a day half the hour must lie in 1-12, where 12
  // AM is midnight and 12 PM is noon.
  struct {
    const char *text;
    int32_t ms;
  } cases[] = {
      {"12:00:00 AM", 0},
      {"12:00:00 PM", 43200000},
      {"01:00:00 PM", 46800000},
      {"11:00:00AM", 39600000},
      {"10:30:15.5", 37815050},
      {" 10 : 30 : 15 ", 37815000},
      {"23:59:59", 86399000},
      {"01:00:00 nachm.", 46800000},  // the compiler's message texts serve too
      {"13:00:00 PM", kBlankTime},
      {"00:00:00 PM", kBlankTime},
      {"10:30", kBlankTime},
      {"10:30:15 am", kBlankTime},     // the case differs
      {"10:30:15.100", kBlankTime},
      {"24:00:00", kBlankTime},
      {"10:60:00", kBlankTime},
      {"10:30:60", kBlankTime},
      {"10-30-15", kBlankTime},
      {"10:30:15 AM x", kBlankTime},
  };
  for (const auto &c : cases) EXPECT_EQ(ParseTimeText(c.text), c.ms) << c.text;
  GetRuntimeSettings().timeSeparator = '.';
  // The colon stays accepted beside the current separator, even within one text.
  EXPECT_EQ(ParseTimeText("10.30:15"), 37815000);
  GetRuntimeSettings().amText[0] = 0;
  EXPECT_EQ(ParseTimeText("10:30:15 x"), kBlankTime);  // an empty AM text matches nothing
  // The fixture restores only the settings, so the message texts are emptied here to keep them out
  // of later tests.
  LoadCompilerMessages([](int) { return std::string(); });
}

TEST_F(TimeTest, SplitsTimes) {
  // 13 hours are 46800000, 5 minutes 300000, and the 9250 milliseconds on top give 47109250.
  int32_t ms = MakeTime(13, 5, 9250);
  EXPECT_EQ(ms, 47109250);
  EXPECT_EQ(HoursOf(ms), 13);
  EXPECT_EQ(MinutesOf(ms), 5);
  EXPECT_EQ(SecondsOf(ms), 9);
  EXPECT_EQ(MillisecondsInMinute(ms), 9250);
  // Starting from 1 shows that SplitTime writes zeros for a blank time and does not leave the
  // outputs untouched.
  int h = 1, m = 1, rest = 1;
  SplitTime(kBlankTime, &h, &m, &rest);
  EXPECT_EQ(h + m + rest, 0);
  EXPECT_EQ(MillisecondsInMinute(kBlankTime), 0);
}

TEST_F(TimeTest, DateTimesFormatAndParse) {
  Use(0, true);
  // FormatDateTime follows this setting, while FormatDateTime24 ignores it.
  GetRuntimeSettings().hours24 = false;
  DatePair pair{DayNumberFromParts(1996, 7, 1, false), MakeTime(14, 30, 0)};
  EXPECT_EQ(FormatDateTime(pair), "07/01/1996 02:30:00 PM");
  EXPECT_EQ(FormatDateTime24(pair), "07/01/1996 14:30:00");
  DatePair back = ParseDateTimeText("07/01/1996 02:30:00 PM");
  EXPECT_EQ(back.day, pair.day);
  EXPECT_EQ(back.ms, pair.ms);
  // A missing or unreadable time counts as midnight as long as the date is good; an unreadable
  // date makes both halves blank.
  EXPECT_EQ(ParseDateTimeText("07/01/1996").ms, 0);
  EXPECT_EQ(ParseDateTimeText("07/01/1996 99:00:00").ms, 0);
  DatePair blank = ParseDateTimeText("hello");
  EXPECT_EQ(blank.day, kBlankDay);
  EXPECT_EQ(blank.ms, kBlankTime);
}

TEST(DateTimeArithmetic, CarriesOverMidnightAndKeepsBlanks) {
  int32_t ms = 1000;
  // The result is the number of days carried: 1000 - 2000 falls below midnight, so the time wraps
  // to the end of the day before and -1 is returned for the caller to add to the day.
  EXPECT_EQ(AddMilliseconds(&ms, -2000), -1);
  EXPECT_EQ(ms, kMsPerDay - 1000);
  EXPECT_EQ(AddMilliseconds(&ms, 1000), 1);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(AddMilliseconds(&ms, 5), 0);

  const int32_t day = DayNumberFromParts(2000, 2, 28, false);
  // Taking 2.5 days from 01:00 goes back two days to 01:00 and then twelve hours to 13:00 of the
  // day before, hence day - 3. A fraction of a millisecond is dropped. Day 2147483646 plus one
  // would be the blank mark itself, so the time goes blank too.
  struct {
    DatePair start;
    long double add;
    DatePair end;
  } cases[] = {
      {{day, 0}, kMsPerDay, {day + 1, 0}},
      {{day, 3600000}, -2.5L * kMsPerDay, {day - 3, 3600000 + kMsPerDay / 2}},
      {{day, 86399000}, 1000, {day + 1, 0}},
      {{day, 0}, 0.75L, {day, 0}},
      {{kBlankDay, kBlankTime}, kMsPerDay, {kBlankDay, kBlankTime}},
      {{2147483646, 0}, kMsPerDay, {kBlankDay, kBlankTime}},  // past 32 bits
      {{day, 0}, 1e30L, {kBlankDay, kBlankTime}},
  };
  for (const auto &c : cases) {
    DatePair pair = c.start;
    AddToDateTime(&pair, c.add);
    EXPECT_EQ(pair.day, c.end.day) << static_cast<double>(c.add);
    EXPECT_EQ(pair.ms, c.end.ms) << static_cast<double>(c.add);
  }

  DatePair a{day + 1, 1000}, b{day, 2000};
  EXPECT_EQ(DateTimeDifference(a, b), kMsPerDay - 1000);
  EXPECT_EQ(DateTimeDifference(b, a), -(kMsPerDay - 1000));
  EXPECT_EQ(DateTimeDifference(a, {kBlankDay, 0}), 0);
  // The days decide first, although a has the smaller time; only within one day does the
  // difference in milliseconds count, as 5 - 9 = -4 below. A blank date compares as equal.
  EXPECT_EQ(CompareDateTimes(a, b), 1);
  EXPECT_EQ(CompareDateTimes({day, 5}, {day, 9}), -4);
  EXPECT_EQ(CompareDateTimes({kBlankDay, 5}, b), 0);
  // The days lie 4000000000 apart, more than 32 bits hold, so only the sign is checked.
  EXPECT_GT(CompareDateTimes({2000000000, 0}, {-2000000000, 0}), 0);
}

}  // namespace

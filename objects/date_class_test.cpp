// The Date class as scripts use it, in a pinned zone (five hours west of
// Greenwich, daylight time from the second Sunday of March to the first
// Sunday of November, changing at 2:00) and at a pinned moment (15 June
// 2024, 12:00 UTC): components across the changes, the setters' carries,
// milliseconds since 1970, the forms parse reads and the three texts.
#include "objects/date_class.h"

#include "foundation/dates.h"
#include "foundation/runtime_settings.h"
#include "objects/date_object.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "foundation/runtime_error.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class DateClass : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    SYSTEMTIME noon = {2024, 6, 6, 15, 12, 0, 0, 0};
    FILETIME now;
    ASSERT_TRUE(SystemTimeToFileTime(&noon, &now));
    clock_.SetNow(FileTimeToQuad(now));
    ScriptRuntimeTest::SetUp();
  }

 private:
  ScopedEnv zone_{"TZ", "EST5EDT,M3.2.0,M11.1.0"};
  ScopedManualClock clock_;
};

TEST_F(DateClass, ComponentsAcrossTheDaylightChanges) {
  struct Moment {
    const char *constructed;
    const char *text;
    const char *offset;
    const char *ms;
  } moments[] = {
      {"new Date(96, 11, 25, 10, 30)", "Wed Dec 25 10:30:00 EST 1996", "-300", "851527800000.00"},
      {"new Date(1996, 6, 4, 12, 0)", "Thu Jul 04 12:00:00 EDT 1996", "-240", "836496000000.00"},
      // The change to daylight time: 2:00 becomes 3:00 on 10 March 2024.
      {"new Date(2024, 2, 10, 1, 59, 59)", "Sun Mar 10 01:59:59 EST 2024", "-300", "1710053999000.00"},
      {"new Date(2024, 2, 10, 2, 30)", "Sun Mar 10 03:30:00 EDT 2024", "-240", "1710055800000.00"},
      {"new Date(2024, 2, 10, 3, 30)", "Sun Mar 10 03:30:00 EDT 2024", "-240", "1710055800000.00"},
      {"new Date(2024, 2, 9, 12)", "Sat Mar 09 12:00:00 EST 2024", "-300", "1710003600000.00"},
      // The change back: 2:00 becomes 1:00 on 3 November 2024.
      {"new Date(2024, 10, 3, 0, 30)", "Sun Nov 03 00:30:00 EDT 2024", "-240", "1730608200000.00"},
      {"new Date(2024, 10, 3, 1, 30)", "Sun Nov 03 01:30:00 EDT 2024", "-240", "1730611800000.00"},
      {"new Date(2024, 10, 3, 2, 30)", "Sun Nov 03 02:30:00 EST 2024", "-300", "1730619000000.00"},
      {"new Date(2024, 11, 31, 23, 59)", "Tue Dec 31 23:59:00 EST 2024", "-300", "1735707540000.00"},
  };
  for (const Moment &m : moments) {
    ASSERT_EQ(Run(std::string("d = ") + m.constructed), "") << m.constructed;
    EXPECT_EQ(Value("d.toString()"), m.text) << m.constructed;
    EXPECT_EQ(Value("d.getTimezoneOffset()"), m.offset) << m.constructed;
    EXPECT_EQ(Value("d.getTime()"), m.ms) << m.constructed;
    // The same moment in milliseconds gives the same local time back.
    EXPECT_EQ(Value(std::string("new Date(") + m.ms + ").toString()"), m.text) << m.constructed;
  }
  // One second across the change to daylight time moves the clock an hour.
  EXPECT_EQ(Value("new Date(1710053999000).toString()"), "Sun Mar 10 01:59:59 EST 2024");
  EXPECT_EQ(Value("new Date(1710054000000).toString()"), "Sun Mar 10 03:00:00 EDT 2024");
}

TEST_F(DateClass, ComponentsReadAndWritten) {
  ASSERT_EQ(Run("d = new Date(1996, 11, 25, 10, 30, 15)"), "");
  ExpectValues({
      {"d.getYear()", "96"},
      {"d.getMonth()", "11"},
      {"d.getDate()", "25"},
      {"d.getDay()", "3"},
      {"d.getHours()", "10"},
      {"d.getMinutes()", "30"},
      {"d.getSeconds()", "15"},
      {"d.year", "96"},
      {"d.month", "11"},
      {"d.date", "25"},
      {"d.day", "3"},
      {"d.hour", "10"},
      {"d.minute", "30"},
      {"d.second", "15"},
      {"new Date(2001, 0, 1).getYear()", "2001"},
      {"new Date(1899, 0, 1).getYear()", "1899"},
      {"d.className", "Date"},
  });
  EXPECT_EQ(Run("with (d) { year = 2004; month = 1; date = 29; hour = 23; minute = 5; second = 9 }; ? d.toString()"),
            "Sun Feb 29 23:05:09 EST 2004\n");
  EXPECT_EQ(Run("with (d) { day = 1 }"), Error(282, "day"));
  // The same assignments outside `with`.
  EXPECT_EQ(Run("d.year = 2005; d.month = 2; d.date = 1; d.hour = 22; d.minute = 4; d.second = 8; ? d.toString()"),
            "Tue Mar 01 22:04:08 EST 2005\n");
  EXPECT_EQ(Run("d.day = 1"), Error(282, "day"));
}

TEST_F(DateClass, SettersRollAndCarry) {
  struct Step {
    const char *start;
    const char *set;
    const char *text;
  } steps[] = {
      {"new Date(1995, 5, 15)", "setYear(96)", "Sat Jun 15 00:00:00 EDT 1996"},
      {"new Date(1995, 5, 15)", "setYear(2030)", "Sat Jun 15 00:00:00 EDT 2030"},
      {"new Date(1996, 5, 15)", "setMonth(12)", "Wed Jan 15 00:00:00 EST 1997"},
      {"new Date(1996, 5, 15)", "setMonth(-1)", "Fri Dec 15 00:00:00 EST 1995"},
      // Months beyond any year give the blank date.
      {"new Date(1996, 5, 15)", "setMonth(2147483647)", "Sun Jan 00 00:00:00 EST 1900"},
      {"new Date(1996, 5, 15)", "setMonth(-2147483648)", "Sun Jan 00 00:00:00 EST 1900"},
      {"new Date(1996, 0, 15)", "setDate(32)", "Thu Feb 01 00:00:00 EST 1996"},
      {"new Date(1996, 2, 15)", "setDate(0)", "Thu Feb 29 00:00:00 EST 1996"},
      {"new Date(2001, 0, 31, 23)", "setHours(25)", "Thu Feb 01 01:00:00 EST 2001"},
      {"new Date(2001, 0, 1, 10)", "setHours(-1)", "Sun Dec 31 23:00:00 EST 2000"},
      {"new Date(2001, 0, 1, 10, 20)", "setMinutes(-1)", "Mon Jan 01 09:59:00 EST 2001"},
      {"new Date(2001, 0, 1, 23, 20)", "setMinutes(60)", "Tue Jan 02 00:00:00 EST 2001"},
      {"new Date(2001, 0, 1, 23, 59, 1)", "setSeconds(3600)", "Tue Jan 02 00:59:00 EST 2001"},
      {"new Date(2001, 0, 1, 10, 20, 30)", "setSeconds(5)", "Mon Jan 01 10:20:05 EST 2001"},
      {"new Date(2001, 0, 1)", "setTime(851527800000)", "Wed Dec 25 10:30:00 EST 1996"},
  };
  for (const Step &s : steps) {
    ASSERT_EQ(Run(std::string("d = ") + s.start), "") << s.start;
    EXPECT_EQ(Value(std::string("d.") + s.set), s.text) << s.start << "." << s.set;  // the setter's answer
    EXPECT_EQ(Value("d.toString()"), s.text) << s.start << "." << s.set;
  }
  // The carried time keeps its place in the day.
  EXPECT_EQ(Run("d = new Date(2001, 0, 31, 23); d.setHours(49); ? d.getDate(), d.getHours()"),
            "         2          1\n");
}

TEST_F(DateClass, ConstructorForms) {
  ExpectValues({
      {"new Date().toString()", "Sat Jun 15 08:00:00 EDT 2024"},  // the pinned clock
      {"new Date(0).toString()", "Wed Dec 31 19:00:00 EST 1969"},
      {"new Date(\"12/25/1996 10:30\").getTime()", "851527800000.00"},
      {"new Date(\"no date at all\").getTime()", "0.00"},
      {"new Date(96, 0).toString()", "Sun Dec 31 00:00:00 EST 1995"},  // day 0 of January 1996
      {"new Date(1996, 0, 31, 24).toString()", "Thu Feb 01 00:00:00 EST 1996"},
      {"new Date(1996, 0, 1, 0, 0, 0, 1500).getSeconds()", "1"},
      {"new Date(new Date(96, 11, 25, 10, 30)).toString()", "Wed Dec 25 10:30:00 EST 1996"},
      // A date argument is copied whole, its milliseconds too.
      {"new Date(new Date(96, 0, 1, 0, 0, 0, 1500)).getTime() - new Date(96, 0, 1, 0, 0, 0, 1500).getTime()", "0.00"},
  });
  EXPECT_EQ(Run("? new Date(1, 2, 3, 4, 5, 6, 7, 8)"), Error(59, "7"));
  // A date value holds its Date object: its members are at hand.
  EXPECT_EQ(Run("d = new Date(96, 11, 25); e = d; ? e.getDate()"), "        25\n");
}

TEST_F(DateClass, UtcCountsComponentsWithoutTheZone) {
  ExpectValues({
      {"Date.UTC(96, 11, 25, 15, 30)", "851527800000.00"},
      {"Date.UTC(1970, 0, 1, 0, 0, 0, 1)", "1.00"},
      {"Date.UTC(1970, 0, 1, 0, 0, 0, -1)", "-1.00"},
      {"Date.UTC(1970)", "-86400000.00"},  // day 0 of January: the last day of 1969
      {"Date.UTC(1970, 24)", "62985600000.00"},
      {"Date.UTC(2000, 2147483647, 2147483647, 2147483647, 2147483647)", "0.00"},
      {"Date.UTC(2000, -2147483648)", "0.00"},
      {"new Date(Date.UTC(1996, 6, 4, 16)).toString()", "Thu Jul 04 12:00:00 EDT 1996"},
  });
  EXPECT_EQ(Run("? Date.UTC()"), Error(58, "1"));
  EXPECT_EQ(Run("? Date.UTC(1, 2, 3, 4, 5, 6, 7, 8)"), Error(59, "7"));
}

TEST_F(DateClass, ParseReadsUsAndLocaleFormsWithWeekdaysAndZones) {
  struct Case {
    const char *text;
    const char *ms;
  } cases[] = {
      {"Wed, 25 Dec 1996 15:30:00 GMT", "851527800000.00"},
      {"25 Dec 1996 15:30:00 gmt", "851527800000.00"},
      {"Wed Dec 25 10:30:00 EST 1996", "851527800000.00"},                    // the toString form
      {"Wed Dec 25 10:30:00 Eastern Standard Time 1996", "851527800000.00"},  // a long zone name
      {"Wed, 25 Dec 1996 10:30:00 GMT+0500", "851527800000.00"},              // hours west of the zone
      {"Wed, 25 Dec 1996 11:30:00 EDT", "851527800000.00"},                   // a daylight name in winter
      {"Wed, 25 Dec 1996 09:30:00 CST", "851527800000.00"},
      {"Wed, 25 Dec 1996 07:30:00 PST", "851527800000.00"},
      {"Thu, 04 Jul 1996 12:00:00 EDT", "836496000000.00"},
      {"Thu, 04 Jul 1996 11:00:00 EST", "836496000000.00"},                   // a standard name in summer
      {"Thu, 04 Jul 1996 09:00:00 MST", "836496000000.00"},
      {"Thu, 04 Jul 1996 09:00:00 PDT", "836496000000.00"},
      {"12/25/1996 10:30:00", "851527800000.00"},                             // local time
      {"Dec 25, 1996 10:30 AM", "851527800000.00"},
      {"December 25, 1996 10:30:00", "851527800000.00"},
      {"Wednesday, December 25, 1996 10:30", "851527800000.00"},
      {"7/4/1996", "836452800000.00"},
      {"3/10/2024 2:30", "1710055800000.00"},  // the skipped hour reads as the hour after it
      {"not a date", "0.00"},
      {"", "0.00"},
      {"Dec 25, 1996 10:30 XYZ", "0.00"},
  };
  for (const Case &c : cases) EXPECT_EQ(Value(std::string("Date.parse(\"") + c.text + "\")"), c.ms) << c.text;
  // The user's locale: its order of day and month and its month names.
  ScopedEnv locale("VELMORA_LOCALE", "de_DE");
  EXPECT_EQ(Value("Date.parse(\"25.12.1996 10:30\")"), "851527800000.00");
  EXPECT_EQ(Value("Date.parse(\"25. Dezember 1996 15:30 GMT\")"), "851527800000.00");
}

// Zones other than the pinned one.
TEST_F(DateClass, DaylightTimeSouthOfTheEquatorAndZonesWithoutIt) {
  {
    // Daylight time from the first Sunday of October to the first Sunday of
    // April: it runs over the turn of the year.
    ScopedEnv south("TZ", "AEST-10AEDT,M10.1.0,M4.1.0/3");
    ExpectValues({
        {"new Date(2024, 0, 15, 12).getTimezoneOffset()", "660"},
        {"new Date(2024, 6, 15, 12).getTimezoneOffset()", "600"},
        {"new Date(2024, 11, 15, 12).getTimezoneOffset()", "660"},
        {"new Date(2024, 0, 15, 12).toString()", "Mon Jan 15 12:00:00 AEDT 2024"},
    });
  }
  {
    // A zone without daylight time still reads daylight zone names as one
    // hour ahead of their standard time.
    ScopedEnv utc("TZ", "UTC0");
    ExpectValues({
        {"new Date(96, 11, 25, 15, 30).getTimezoneOffset()", "0"},
        {"Date.parse(\"Wed, 25 Dec 1996 11:30:00 EDT\")", "851527800000.00"},
        {"Date.parse(\"Wed, 25 Dec 1996 10:30:00 EST\")", "851527800000.00"},
        {"new Date(96, 11, 25, 15, 30).toString()", "Wed Dec 25 15:30:00 UTC 1996"},
    });
  }
}

TEST_F(DateClass, TextForms) {
  ASSERT_EQ(Run("d = new Date(1996, 11, 25, 10, 30, 5)"), "");
  ExpectValues({
      {"d.toString()", "Wed Dec 25 10:30:05 EST 1996"},
      {"d.toGMTString()", "Wed, 25 Dec 1996 15:30:05 GMT"},
      {"d.toLocaleString()", "12/25/1996 10:30:05"},
      {"new Date(1996, 6, 4, 23, 30).toGMTString()", "Fri, 05 Jul 1996 03:30:00 GMT"},
  });
  GetRuntimeSettings().timeSeparator = '.';
  EXPECT_EQ(Value("d.toString()"), "Wed Dec 25 10.30.05 EST 1996");
  GetRuntimeSettings().timeSeparator = ':';
  // A year before the common era carries its mark after the year.
  CDateObject caesar(DatePair{DayNumberFromParts(-44, 3, 15, false), 12 * 3600000});
  CVar text;
  CVar::Init(text);
  caesar.ToString(&text);
  const std::string shown = CVar::GetText(text);
  EXPECT_EQ(shown.substr(shown.size() - 6), " 44 BC") << shown;
  EXPECT_NE(shown.find("Mar 15 12:00:00"), std::string::npos) << shown;
  CVar::Release(text);
}
}  // namespace

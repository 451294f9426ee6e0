// Date texts read into automation dates in the US and the user's forms, and
// automation dates taken apart again.
#include "platform/win32/ole/var_date.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/nls/locale_info.h"

namespace {

// Maps each byte to the code point of the same number. The cast to unsigned char matters for the
// umlaut below: "\xE4" must become U+00E4, and a signed char would extend to U+FFE4.
std::u16string Wide(const char *text) {
  std::u16string out;
  for (const char *c = text; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
  return out;
}

// The text read in the locale, as "YYYY-MM-DD hh:mm:ss", or "fails".
std::string Read(const char *text, LCID lcid = LANG_ENGLISH_US) {
  const std::u16string wide = Wide(text);
  DATE date = 0;
  // Passing both conversions in turn keeps their failures apart: "fails" comes from the text
  // reader, "out of range" from taking the DATE apart.
  if (FAILED(VarDateFromStr(reinterpret_cast<LPCOLESTR>(wide.c_str()), lcid, 0, &date))) return "fails";
  SYSTEMTIME st;
  if (!VariantTimeToSystemTime(date, &st)) return "out of range";
  char shown[64];
  std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return shown;
}

// The clock stands at 15 June 2024 noon UTC, in a zone without offset.
class VarDate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third field is the day of the week, 6 for Saturday, and the day of the month follows it.
    SYSTEMTIME noon = {2024, 6, 6, 15, 12, 0, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&noon, &ft));
    clock_.SetNow(FileTimeToQuad(ft));
  }

  // With the zone at UTC0 local time equals the set clock, so the year taken for texts without one
  // is 2024 on every machine.
  ScopedEnv zone_{"TZ", "UTC0"};
  ScopedManualClock clock_;
};

// The failing texts each stop at a different rule: "12/25/19961" has a number of five digits,
// "13:00 PM" an hour above 12 with a mark, "Dec" no number beside the month, "1/2/3/4" one number
// too many, and "EST" is no known word. Of those that pass, "12.25.96 10:30:15 PM" takes 96 as
// 1996 and 10 % 12 + 12 as hour 22, and "10:30:15.75" drops its fraction without rounding.
TEST_F(VarDate, UsForms) {
  struct Case {
    const char *text;
    const char *read;
  } cases[] = {
      {"12/25/1996", "1996-12-25 00:00:00"},
      {"12-25-1996 10:30", "1996-12-25 10:30:00"},
      {"12.25.96 10:30:15 PM", "1996-12-25 22:30:15"},
      {"1/2/05", "2005-01-02 00:00:00"},             // two-digit years below 30 are this century's
      {"1996/12/25", "1996-12-25 00:00:00"},         // a first number that can only be a year
      {"December 25, 1996", "1996-12-25 00:00:00"},
      {"Dec 25 1996 10:30:00", "1996-12-25 10:30:00"},
      {"25 Dec 1996 15:30:00", "1996-12-25 15:30:00"},
      {"1996 Dec 25 10:30:00", "1996-12-25 10:30:00"},
      {"25-DEC-96", "1996-12-25 00:00:00"},
      {"Wednesday, December 25, 1996", "1996-12-25 00:00:00"},
      {"Wed Dec 25 1996", "1996-12-25 00:00:00"},
      {"Dec 25", "2024-12-25 00:00:00"},             // the current year
      {"12/25", "2024-12-25 00:00:00"},
      {"Dec 1996", "1996-12-01 00:00:00"},
      {"12/1996", "1996-12-01 00:00:00"},
      {"2/29/1996", "1996-02-29 00:00:00"},
      {"12 AM 1/1/2000", "2000-01-01 00:00:00"},
      {"12:05 PM", "1899-12-30 12:05:00"},           // a time alone is on the automation epoch
      {"10:30:15.75", "1899-12-30 10:30:15"},
      {"1/1/100", "0100-01-01 00:00:00"},
      {"12/31/9999 23:59:59", "9999-12-31 23:59:59"},
      {"2/29/1997", "fails"},
      {"13/1/1996", "fails"},
      {"12/25/1996 24:00", "fails"},
      {"12/25/1996 10:60", "fails"},
      {"13:00 PM", "fails"},
      {"Dec", "fails"},
      {"25", "fails"},
      {"1/2/3/4", "fails"},
      {"Dec Jan 1996", "fails"},
      {"12/25/1996 EST", "fails"},
      {"12/25/19961", "fails"},
      {"", "fails"},
      {"1/1/99 + 2", "fails"},
  };
  for (const Case &c : cases) EXPECT_EQ(Read(c.text), c.read) << c.text;
}

TEST_F(VarDate, TheUsersLocaleGivesItsOrderAndNames) {
  // Has to be in place before the reads, as LOCALE_USER_DEFAULT is meant to follow it.
  ScopedEnv locale("VELMORA_LOCALE", "de_DE");
  EXPECT_EQ(Read("25.12.1996", LOCALE_USER_DEFAULT), "1996-12-25 00:00:00");
  EXPECT_EQ(Read("3. M\xE4rz 1996", LOCALE_USER_DEFAULT), "1996-03-03 00:00:00");
  EXPECT_EQ(Read("Mittwoch, 25. Dezember 1996 10:30", LOCALE_USER_DEFAULT), "1996-12-25 10:30:00");
  EXPECT_EQ(Read("12/25/1996", LOCALE_USER_DEFAULT), "fails");  // month 25
  // An explicit US id keeps month-day-year order even while the user's locale is German.
  EXPECT_EQ(Read("12/25/1996", LANG_ENGLISH_US), "1996-12-25 00:00:00");
  DATE date;
  const std::u16string text = Wide("1/1/2000");
  // A locale other than the two accepted is refused before the text is read, so a valid date makes
  // no difference.
  EXPECT_EQ(VarDateFromStr(reinterpret_cast<LPCOLESTR>(text.c_str()), 1031, 0, &date), E_INVALIDARG);
}

// The last number shown is the day of the week, with Sunday as 0. For -1.25 the whole part is -1,
// 29 December, and 0.25 of a day is 06:00. For 35424.999999 the fraction is 86399.91 seconds,
// which rounds to 86400 and carries into the next day.
TEST_F(VarDate, AutomationDatesTakenApart) {
  struct Case {
    DATE date;
    const char *shown;
  } cases[] = {
      {0.0, "1899-12-30 00:00:00 6"},
      {2.5, "1900-01-01 12:00:00 1"},
      {-1.25, "1899-12-29 06:00:00 5"},   // before the epoch the fraction counts away from zero
      {35424.999999, "1996-12-26 00:00:00 4"},  // rounded to the second
  };
  for (const Case &c : cases) {
    SYSTEMTIME st;
    // ASSERT rather than EXPECT, because st holds nothing to print when the conversion fails.
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d %d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wDayOfWeek);
    EXPECT_STREQ(shown, c.shown) << c.date;
  }
  SYSTEMTIME st;
  // One day outside each end: -657434 is the first day accepted, and 2958465 the last, for its
  // whole length.
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
}

}  // namespace

// Every locale ICU has data for reads the same date and time patterns and
// AM/PM markers from its calendar data as its date formatters and format
// symbols use; a locale without data of its own is left to them.
#include "platform/win32/nls/locale_patterns.h"

#include <gtest/gtest.h>
#include <unicode/dtfmtsym.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const icu::UnicodeString &text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

TEST(LocalePatterns, TheCalendarDataGivesWhatTheFormattersUse) {
  int32_t count = 0;
  const icu::Locale *available = icu::Locale::getAvailableLocales(count);
  std::vector<icu::Locale> locales(available, available + count);
  // Calendars other than the region's, keywords, scripts and the locale the
  // program uses unless told otherwise.
  for (const char *name : {"en_US", "th_TH", "fa_IR", "ar_SA", "ja_JP@calendar=japanese", "th_TH@calendar=gregorian",
                           "zh_Hant_TW", "sr_Latn", "de_DE@hours=h12", "en_US@rg=dezzzz", "en_US_POSIX", "root"})
    locales.emplace_back(name);
  for (const icu::Locale &locale : locales) {
    icu::UnicodeString am, pm;
    ASSERT_TRUE(AmPmFromCalendarData(locale, am, pm)) << locale.getName();
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString *markers = symbols.getAmPmStrings(count);
    ASSERT_TRUE(U_SUCCESS(status) && count >= 2) << locale.getName();
    EXPECT_EQ(Utf8(am), Utf8(markers[0])) << locale.getName();
    EXPECT_EQ(Utf8(pm), Utf8(markers[1])) << locale.getName();

    DateTimePatterns fromData;
    ASSERT_TRUE(PatternsFromCalendarData(locale, fromData)) << locale.getName();
    const DateTimePatterns fromFormatters = PatternsFromFormatters(locale);
    EXPECT_EQ(Utf8(fromData.shortDate), Utf8(fromFormatters.shortDate)) << locale.getName();
    EXPECT_EQ(Utf8(fromData.mediumDate), Utf8(fromFormatters.mediumDate)) << locale.getName();
    EXPECT_EQ(Utf8(fromData.shortTime), Utf8(fromFormatters.shortTime)) << locale.getName();
  }
}

// A locale ICU does not know gets the formatters' patterns: the default
// locale's dates with its own region's hour cycle.
TEST(LocalePatterns, AnUnknownLocaleIsLeftToTheFormatters) {
  for (const char *name : {"xx_YY", "xx", "c"}) {
    DateTimePatterns fromData;
    EXPECT_FALSE(PatternsFromCalendarData(icu::Locale(name), fromData)) << name;
    icu::UnicodeString am, pm;
    EXPECT_FALSE(AmPmFromCalendarData(icu::Locale(name), am, pm)) << name;
    const DateTimePatterns got = LocaleDateTimePatterns(icu::Locale(name));
    const DateTimePatterns fromFormatters = PatternsFromFormatters(icu::Locale(name));
    EXPECT_EQ(Utf8(got.shortTime), Utf8(fromFormatters.shortTime)) << name;
    EXPECT_EQ(Utf8(got.shortDate), Utf8(fromFormatters.shortDate)) << name;
  }
}

}  // namespace

// A locale's date and time patterns and AM/PM markers from its calendar
// data, with the date formatters as the answer for locales without data of
// their own.
#include "platform/win32/nls/locale_patterns.h"

#include <unicode/datefmt.h>
#include <unicode/resbund.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucal.h>
#include <unicode/uenum.h>

#include <memory>
#include <string>

namespace {

// The calendar a date formatter of the locale uses: its "calendar" keyword,
// else the first its region prefers.
std::string CalendarType(const icu::Locale &locale) {
  UErrorCode status = U_ZERO_ERROR;
  char keyword[64];
  const int32_t length = locale.getKeywordValue("calendar", keyword, sizeof keyword, status);
  if (U_SUCCESS(status) && length > 0 && length < static_cast<int32_t>(sizeof keyword)) return keyword;
  status = U_ZERO_ERROR;
  icu::LocalUEnumerationPointer preferred(ucal_getKeywordValuesForLocale("calendar", locale.getName(), true, &status));
  const char *first = U_SUCCESS(status) ? uenum_next(preferred.getAlias(), nullptr, &status) : nullptr;
  return first && U_SUCCESS(status) ? first : "gregorian";
}

icu::UnicodeString PatternOf(icu::DateFormat *format) {
  icu::UnicodeString pattern;
  if (auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format)) simple->toPattern(pattern);
  return pattern;
}

}  // namespace

namespace {

// The resource `key` of the calendar a date formatter of the locale uses,
// else of the Gregorian; null for a locale ICU has no data of its own for.
std::unique_ptr<icu::ResourceBundle> CalendarResource(const icu::Locale &locale, const char *key) {
  UErrorCode status = U_ZERO_ERROR;
  icu::ResourceBundle bundle(nullptr, locale, status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) return nullptr;
  icu::ResourceBundle calendars = bundle.getWithFallback("calendar", status);
  if (U_FAILURE(status)) return nullptr;
  for (const std::string &type : {CalendarType(locale), std::string("gregorian")}) {
    UErrorCode found = U_ZERO_ERROR;
    icu::ResourceBundle resource = calendars.getWithFallback(type.c_str(), found).getWithFallback(key, found);
    if (U_SUCCESS(found)) return std::make_unique<icu::ResourceBundle>(resource);
  }
  return nullptr;
}

}  // namespace

bool PatternsFromCalendarData(const icu::Locale &locale, DateTimePatterns &patterns) {
  // DateTimePatterns holds the time styles, full to short, then the date styles.
  constexpr int32_t kDates = 4;
  const std::unique_ptr<icu::ResourceBundle> table = CalendarResource(locale, "DateTimePatterns");
  if (!table) return false;
  UErrorCode status = U_ZERO_ERROR;
  // An entry may be a pair: the pattern and its numbering override.
  auto entry = [&](int32_t index) {
    icu::ResourceBundle item = table->get(index, status);
    return item.getType() == URES_ARRAY ? item.getStringEx(int32_t(0), status) : item.getString(status);
  };
  DateTimePatterns read{entry(kDates + icu::DateFormat::kShort), entry(kDates + icu::DateFormat::kMedium),
                        entry(icu::DateFormat::kShort)};
  if (U_FAILURE(status)) return false;
  patterns = read;
  return true;
}

bool AmPmFromCalendarData(const icu::Locale &locale, icu::UnicodeString &am, icu::UnicodeString &pm) {
  const std::unique_ptr<icu::ResourceBundle> markers = CalendarResource(locale, "AmPmMarkers");
  if (!markers || markers->getSize() < 2) return false;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString first = markers->getStringEx(int32_t(0), status);
  icu::UnicodeString second = markers->getStringEx(int32_t(1), status);
  if (U_FAILURE(status)) return false;
  am = first;
  pm = second;
  return true;
}

DateTimePatterns PatternsFromFormatters(const icu::Locale &locale) {
  std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> mediumDate(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
  std::unique_ptr<icu::DateFormat> shortTime(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  return DateTimePatterns{PatternOf(shortDate.get()), PatternOf(mediumDate.get()), PatternOf(shortTime.get())};
}

DateTimePatterns LocaleDateTimePatterns(const icu::Locale &locale) {
  DateTimePatterns patterns;
  if (PatternsFromCalendarData(locale, patterns)) return patterns;
  return PatternsFromFormatters(locale);
}

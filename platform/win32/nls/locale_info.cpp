// GetLocaleInfoA over ICU's date-format symbols and short date pattern.
#include "platform/win32/nls/locale_info.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"

namespace {

std::string ToAnsi(const icu::UnicodeString &text) {
  std::string out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    const int byte = UnicodeToAnsi(static_cast<char32_t>(c));
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    i += U16_LENGTH(c);
  }
  return out;
}

// "0", "1" or "2" by which of month, day and year the short date pattern
// names first (a pattern that leads with the year is year-month-day).
std::string DateOrder(const icu::Locale &locale) {
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format.get());
  if (!simple) return "0";
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  for (int32_t i = 0; i < pattern.length(); ++i) {
    switch (pattern.charAt(i)) {
      case u'M': case u'L': return "0";
      case u'd': return "1";
      case u'y': return "2";
      default: break;
    }
  }
  return "0";
}

// The text of a kind, or false when the kind is not one answered here.
bool LocaleText(const icu::Locale &locale, LCTYPE type, std::string &out) {
  if (type == LOCALE_IDATE) {
    out = DateOrder(locale);
    return true;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return false;
  int32_t count = 0;
  // ICU counts weekdays from Sunday = 1; Windows from Monday = 1.
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    const icu::UnicodeString *days = symbols.getWeekdays(count);
    out = ToAnsi(days[(type - LOCALE_SDAYNAME1 + 1) % 7 + 1]);
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    const icu::UnicodeString *days = symbols.getShortWeekdays(count);
    out = ToAnsi(days[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7 + 1]);
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    const icu::UnicodeString *months = symbols.getMonths(count);
    out = ToAnsi(months[type - LOCALE_SMONTHNAME1]);
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    const icu::UnicodeString *months = symbols.getShortMonths(count);
    out = ToAnsi(months[type - LOCALE_SABBREVMONTHNAME1]);
    return true;
  }
  return false;
}

}  // namespace

// ---- GetLocaleInfoA ----
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  const char *name = nullptr;
  if (Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT)
    name = UserLocaleName();
  else if (Locale == LANG_ENGLISH_US)
    name = "en_US";
  std::string text;
  if (!name || cchData < 0 || (cchData > 0 && !lpLCData) || !LocaleText(icu::Locale(name), LCType, text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpLCData, text.c_str(), needed);
  return needed;
}

// GetLocaleInfoA over ICU's date-format symbols, its date and time patterns
// and its number-format symbols, read once per locale.
#include "platform/win32/nls/locale_info.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/nls/locale_patterns.h"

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
std::string DateOrder(const std::string &shortDatePattern) {
  for (char c : shortDatePattern) {
    switch (c) {
      case 'M': case 'L': return "0";
      case 'd': return "1";
      case 'y': return "2";
      default: break;
    }
  }
  return "0";
}

bool IsPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first character between two fields of a pattern that is neither a
// pattern letter, a blank nor quoted text; `fallback` when there is none.
std::string FieldSeparator(const std::string &pattern, const char *fallback) {
  bool quoted = false;
  bool afterField = false;
  for (char c : pattern) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted && IsPatternLetter(c)) {
      afterField = true;
    } else if (!quoted && afterField && c != ' ') {
      return std::string(1, c);
    }
  }
  return fallback;
}

// How many times the letter stands in a row where it first appears.
int RunOf(const std::string &pattern, char letter) {
  const size_t at = pattern.find(letter);
  if (at == std::string::npos) return 0;
  return static_cast<int>(pattern.find_first_not_of(letter, at) == std::string::npos
                              ? pattern.size() - at
                              : pattern.find_first_not_of(letter, at) - at);
}

// The position of the symbol in a currency pattern ("0" to "3" as Windows
// numbers them): before or after the amount, with or without a blank.
std::string CurrencyPosition(const std::string &pattern) {
  const size_t symbol = pattern.find('\xA4');
  const size_t digit = pattern.find_first_of("#0");
  if (symbol == std::string::npos || digit == std::string::npos) return "0";
  const bool before = symbol < digit;
  const bool spaced = before ? pattern.find_first_of(" \xA0", symbol) < digit
                             : pattern.find_first_of(" \xA0", digit) < symbol;
  return std::to_string((before ? 0 : 1) + (spaced ? 2 : 0));
}

// The texts of one locale, made from ICU's data on first use; the day and
// month names on their own first use (start-up asks for none of them).
struct LocaleTexts {
  std::string locale;
  bool namesMade = false;
  std::string order;
  std::string decimal, thousand, digits, currency, currencyPosition;
  std::string dateSeparator, century;
  std::string timeSeparator, clock24, hourZero, am, pm;
  std::string days[7];  // Monday first, as Windows counts them
  std::string abbreviatedDays[7];
  std::string months[12];
  std::string abbreviatedMonths[12];
};

// The names from the locale's date format symbols, and its AM and PM
// markers as they give them.
bool MakeNames(LocaleTexts &texts) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale(texts.locale.c_str()), status);
  if (U_FAILURE(status)) return false;
  int32_t count = 0;
  const icu::UnicodeString *amPm = symbols.getAmPmStrings(count);
  if (count >= 2) {
    texts.am = ToAnsi(amPm[0]);
    texts.pm = ToAnsi(amPm[1]);
  }
  // ICU counts weekdays from Sunday = 1.
  const icu::UnicodeString *days = symbols.getWeekdays(count);
  const icu::UnicodeString *shortDays = symbols.getShortWeekdays(count);
  for (int i = 0; i < 7; ++i) {
    texts.days[i] = ToAnsi(days[(i + 1) % 7 + 1]);
    texts.abbreviatedDays[i] = ToAnsi(shortDays[(i + 1) % 7 + 1]);
  }
  const icu::UnicodeString *months = symbols.getMonths(count);
  const icu::UnicodeString *shortMonths = symbols.getShortMonths(count);
  for (int i = 0; i < 12; ++i) {
    texts.months[i] = ToAnsi(months[i]);
    texts.abbreviatedMonths[i] = ToAnsi(shortMonths[i]);
  }
  texts.namesMade = true;
  return true;
}

bool MakeTexts(const icu::Locale &locale, LocaleTexts &texts) {
  texts.locale = locale.getName();
  // The markers where the symbols take them; a locale without data of its
  // own gets them (and its names) from the symbols themselves.
  icu::UnicodeString am, pm;
  if (AmPmFromCalendarData(locale, am, pm)) {
    texts.am = ToAnsi(am);
    texts.pm = ToAnsi(pm);
  } else if (!MakeNames(texts)) {
    return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  const DateTimePatterns patterns = LocaleDateTimePatterns(locale);
  const std::string datePattern = ToAnsi(patterns.shortDate);
  texts.order = DateOrder(datePattern);
  texts.dateSeparator = FieldSeparator(datePattern, "/");
  // Years shown in full in the medium form: most locales' two-digit short
  // year is an abbreviation their users read as the full year.
  texts.century = RunOf(ToAnsi(patterns.mediumDate), 'y') == 2 ? "0" : "1";
  const std::string time = ToAnsi(patterns.shortTime);
  const bool hours24 = time.find('H') != std::string::npos || time.find('k') != std::string::npos;
  texts.clock24 = hours24 ? "1" : "0";
  texts.hourZero = RunOf(time, hours24 ? 'H' : 'h') >= 2 ? "1" : "0";
  texts.timeSeparator = FieldSeparator(time, ":");
  icu::DecimalFormatSymbols numbers(locale, status);
  if (U_FAILURE(status)) return false;
  texts.decimal = ToAnsi(numbers.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  texts.thousand = ToAnsi(numbers.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  texts.currency = ToAnsi(numbers.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  std::unique_ptr<icu::NumberFormat> money(icu::NumberFormat::createCurrencyInstance(locale, status));
  if (U_FAILURE(status)) return false;
  texts.digits = std::to_string(money->getMaximumFractionDigits());
  if (auto *decimal = dynamic_cast<icu::DecimalFormat *>(money.get())) {
    icu::UnicodeString pattern;
    decimal->toPattern(pattern);
    texts.currencyPosition = CurrencyPosition(ToAnsi(pattern));  // the sign U+00A4 is 0xA4 in code page 1252
  }
  return true;
}

std::mutex localeInfoLock;

bool IsNameKind(LCTYPE type) {
  return (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) ||
         (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) ||
         (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) ||
         (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12);
}

// The locale's texts, kept per locale name for the run, with the day and
// month names when asked (null when ICU has no data for them).
const LocaleTexts *TextsOf(const char *name, bool withNames) {
  static std::map<std::string, std::unique_ptr<LocaleTexts>> made;
  std::lock_guard<std::mutex> guard(localeInfoLock);
  auto found = made.find(name);
  if (found == made.end()) {
    auto texts = std::make_unique<LocaleTexts>();
    if (!MakeTexts(icu::Locale(name), *texts)) texts.reset();
    found = made.emplace(name, std::move(texts)).first;
  }
  LocaleTexts *texts = found->second.get();
  if (texts && withNames && !texts->namesMade && !MakeNames(*texts)) return nullptr;
  return texts;
}

// The text of a kind, or false when the kind is not one answered here.
bool LocaleText(const LocaleTexts &texts, LCTYPE type, std::string &out) {
  if (type == LOCALE_IDATE) out = texts.order;
  else if (type == LOCALE_SDECIMAL) out = texts.decimal;
  else if (type == LOCALE_STHOUSAND) out = texts.thousand;
  else if (type == LOCALE_IDIGITS) out = texts.digits;
  else if (type == LOCALE_SCURRENCY) out = texts.currency;
  else if (type == LOCALE_ICURRENCY) out = texts.currencyPosition;
  else if (type == LOCALE_SDATE) out = texts.dateSeparator;
  else if (type == LOCALE_STIME) out = texts.timeSeparator;
  else if (type == LOCALE_ITIME) out = texts.clock24;
  else if (type == LOCALE_ICENTURY) out = texts.century;
  else if (type == LOCALE_ITLZERO) out = texts.hourZero;
  else if (type == LOCALE_S1159) out = texts.am;
  else if (type == LOCALE_S2359) out = texts.pm;
  else if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) out = texts.days[type - LOCALE_SDAYNAME1];
  else if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
    out = texts.abbreviatedDays[type - LOCALE_SABBREVDAYNAME1];
  else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) out = texts.months[type - LOCALE_SMONTHNAME1];
  else if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
    out = texts.abbreviatedMonths[type - LOCALE_SABBREVMONTHNAME1];
  else
    return false;
  return true;
}

}  // namespace

// ---- GetLocaleInfoA ----
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  const char *name = nullptr;
  if (Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT)
    name = UserLocaleName();
  else if (Locale == LANG_ENGLISH_US)
    name = "en_US";
  const LocaleTexts *texts = name ? TextsOf(name, IsNameKind(LCType)) : nullptr;
  std::string text;
  if (!texts || cchData < 0 || (cchData > 0 && !lpLCData) || !LocaleText(*texts, LCType, text)) {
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

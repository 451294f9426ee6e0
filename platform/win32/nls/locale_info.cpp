// GetLocaleInfoA over ICU's date-format symbols and short date pattern, read
// once per locale.
#include "platform/win32/nls/locale_info.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// The texts of one locale, made from ICU's data on first use.
struct LocaleTexts {
  std::string order;
  std::string days[7];  // Monday first, as Windows counts them
  std::string abbreviatedDays[7];
  std::string months[12];
  std::string abbreviatedMonths[12];
};

bool MakeTexts(const icu::Locale &locale, LocaleTexts &texts) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return false;
  texts.order = DateOrder(locale);
  int32_t count = 0;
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
  return true;
}

std::mutex lock;

// The locale's texts, kept per locale name for the run (null when ICU has no
// data for it).
const LocaleTexts *TextsOf(const char *name) {
  static std::map<std::string, std::unique_ptr<LocaleTexts>> made;
  std::lock_guard<std::mutex> guard(lock);
  auto found = made.find(name);
  if (found == made.end()) {
    auto texts = std::make_unique<LocaleTexts>();
    if (!MakeTexts(icu::Locale(name), *texts)) texts.reset();
    found = made.emplace(name, std::move(texts)).first;
  }
  return found->second.get();
}

// The text of a kind, or false when the kind is not one answered here.
bool LocaleText(const LocaleTexts &texts, LCTYPE type, std::string &out) {
  if (type == LOCALE_IDATE) out = texts.order;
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
  const LocaleTexts *texts = name ? TextsOf(name) : nullptr;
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

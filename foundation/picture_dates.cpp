// Default date and time templates and the date text read back into digits.
#include "foundation/picture_dates.h"

#include <cstdlib>
#include <cstring>

#include "foundation/dates.h"
#include "foundation/scoped_cell.h"
#include "foundation/times.h"
#include "foundation/var.h"

namespace {

// Blanks become template digit positions, except the one at `keep`.
std::string BlanksToNines(std::string text, size_t keep = std::string::npos) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ' ' && i != keep) text[i] = '9';
  return text;
}

bool IsBlank(const std::string &part) { return part.find_first_not_of(' ') == std::string::npos; }

// `count` characters of the text at `at`, blanks past its end.
std::string PartAt(const char *text, size_t length, int at, int count) {
  std::string part(count, ' ');
  for (int i = 0; i < count; ++i)
    if (static_cast<size_t>(at + i) < length) part[i] = text[at + i];
  return part;
}

// The same with trailing blanks cut and the rest right-aligned.
std::string RightAlignedPart(const char *text, size_t length, int at, int count) {
  const std::string part = PartAt(text, length, at, count);
  const size_t end = part.find_last_not_of(' ');
  if (end == std::string::npos) return part;
  return std::string(count - 1 - end, ' ') + part.substr(0, end + 1);
}

std::string TwoDigits(int32_t n) {
  n = std::abs(n) % 100;
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The century of a year of two digits: the reference value's year divided
// by 100, or 19.
std::string CenturyOf(const CVar *reference) {
  int32_t year = 0;
  if (reference && (CVar::Flags(*reference) & TF_FIELD)) {
    ScopedCell value;
    CVar::Assign(*reference, *value);  // the field's current value
    if (CVar::IsDateTag(value->tag)) year = YearOfJulianDay(CVar::DatePairOf(*value)->day);
  } else if (reference && CVar::IsDateTag(reference->tag)) {
    year = YearOfJulianDay(CVar::DatePairOf(*reference)->day);
  }
  const bool sqlDate = reference && (CVar::Flags(*reference) & TF_SQL_FIELD);
  if (year == 0 || (sqlDate && year < 0)) return "19";
  return TwoDigits(year / 100);
}

}  // namespace

std::string BuildTimeTemplate() { return BlanksToNines(FormatTime(kBlankTime, true)); }

std::string BuildDateTimeTemplate() {
  // The blank date with its separators, as a date entry shows it.
  const std::string blankDate = FormatDateParts(DayNumberToDigits(kBlankDay));
  return BlanksToNines(blankDate + " " + FormatTime(kBlankTime, true), blankDate.size());
}

std::string BuildDateTemplateFromFormat() {
  DateDigits nines;
  std::memset(nines.digits, '9', sizeof nines.digits);
  nines.bc = 0;
  return FormatDateParts(nines);
}

bool DateTextToDigits(const char *text, std::string &digits, const CVar *reference) {
  const size_t length = std::strlen(text);
  const DateTextLayout layout = CurrentDateTextLayout();
  const bool century = layout.width == 10;
  auto blankAt = [&](int at, int count) { return IsBlank(PartAt(text, length, at, count)); };
  const bool empty = blankAt(layout.year, century ? 4 : 2) && blankAt(layout.month, 2) && blankAt(layout.day, 2);

  std::string year;
  if (century) {
    year = PartAt(text, length, layout.year, 4);
    if (year[2] == ' ' && year[3] == ' ') year = TwoDigits(YearOfJulianDay(Today()) / 100) + year.substr(0, 2);
  } else {
    year = CenturyOf(reference) + RightAlignedPart(text, length, layout.year, 2);
  }
  digits = year + RightAlignedPart(text, length, layout.month, 2) + RightAlignedPart(text, length, layout.day, 2);
  for (char &c : digits)
    if (c == ' ') c = '0';
  if (std::strstr(text, " BC")) digits += 'B';
  return empty;
}

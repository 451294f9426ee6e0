// Day numbers, the eleven date formats and the parsing of date texts. The
// arithmetic runs in 64 bits so that no year or day number, however far out,
// overflows on the way; a result outside 32 bits is the blank date.
#include "foundation/dates.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/file_times.h"

namespace {

// Converts dates between a day number, separate year, month and day, and eight digits with a BC
// mark. Parsed texts, digit fields and today's date all become numbers through DayNumberFromParts.
// The way back runs SplitJulianDay and then SplitDayOfYear, which leave their result in one shared
// DateParts that the next split overwrites. The settings' date format decides the field order for
// writing and reading alike. BC years are negative, and there is no year 0.
constexpr int64_t kLastDayBeforeYearOne = kFirstDayOfYearOne - 1;  // 1721425
// Row 1 is for leap years. Entry month - 1 holds the days before a month; the thirteenth entry,
// the year's length, lets December's length be a difference too.
constexpr int kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};
// Four BC years, the first of them leap: 1 BC to 4 BC, 5 BC to 8 BC, ...
constexpr int64_t kDaysInFourYears = 1461;
constexpr int64_t kDaysInFourCenturies = 146097;

// Resource texts of ValidateDateText.
constexpr UINT kIdYearNotValid = 20571;
constexpr UINT kIdMonthNotValid = 20572;
constexpr UINT kIdDayNotValid = 20573;

// The day number just before 1 January of the year, so day of year 1 is added to reach it: for
// 2000 this gives 2451544, and 1 January is 2451545.
int64_t JulianDayOfYear64(int64_t year) {
  int64_t y = year - 1;
  return kLastDayBeforeYearOne + 365 * y + y / 4 - y / 100 + y / 400;
}

// The field order of a date format code.
enum Order { kMonthDayYear, kYearMonthDay, kDayMonthYear };

Order OrderOf(int code) {
  switch (code) {
    case 0:
    case 7:
    case 9:
      return kMonthDayYear;
    case 1:
    case 6:
    case 8:
      return kYearMonthDay;
    // Every code not listed above, unknown ones included, reads day first.
    default:
      return kDayMonthYear;
  }
}

// Reads a decimal number whose first character must be a digit; returns the
// number of digits read, 0 when there is no digit.
int ReadNumber(const char *&p, int64_t *value) {
  int count = 0;
  *value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Growth stops at nine digits, at most 999999999, but further digits are still consumed and
    // counted.
    if (*value < 100000000) *value = *value * 10 + (*p - '0');  // stays within an int
    ++p;
    ++count;
  }
  return count;
}

void SkipDateBlanks(const char *&p) {
  while (*p == ' ') ++p;
}

bool IsDateSeparator(char c) {
  return c == '/' || c == '.' || c == '-' || c == GetRuntimeSettings().dateSeparator;
}

// A field of digits with blanks allowed (counting as 0).
int FieldValue(const char *digits, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i)
    value = value * 10 + (std::isdigit(static_cast<unsigned char>(digits[i])) ? digits[i] - '0' : 0);
  return value;
}

// Fills from the right with leading zeros, 7 in two places giving "07"; digits that do not fit on
// the left are dropped.
void PutDigits(char *out, int64_t value, int count) {
  for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

}  // namespace

DateTextLayout CurrentDateTextLayout() {
  const RuntimeSettings &settings = GetRuntimeSettings();
  bool century = settings.century;
  int width = century ? 10 : 8;
  switch (OrderOf(settings.dateFormat)) {
    case kMonthDayYear:
      // The offsets stand in the order day, month, year: in MM/DD/YY the day starts at 3, the
      // month at 0 and the year at 6.
      return {3, 0, 6, width};
    case kYearMonthDay:
      return century ? DateTextLayout{8, 5, 0, width} : DateTextLayout{6, 3, 0, width};
    default:
      return {0, 3, 6, width};
  }
}

bool IsLeapYear(int32_t year) {
  // 1 BC is -1, and -1 - 3 = -4 divides by 4; so the leap years are -1, -5, -9 and so on.
  if (year < 0) return (year - 3) % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int32_t year, int month) {
  if (month < 1 || month > 12) return 0;
  const int *before = kDaysBefore[IsLeapYear(year)];
  return before[month] - before[month - 1];
}

int32_t JulianDayOfYear(int32_t year) { return static_cast<int32_t>(JulianDayOfYear64(year)); }

int32_t JulianDayOfMonth(int32_t year, int month, int day) {
  // The month must be 1 to 12, as it indexes the table unchecked.
  return day + kDaysBefore[IsLeapYear(year)][month - 1];
}

int32_t DayNumberFromParts(int32_t year32, int month, int day, bool twoDigitYear) {
  // Must come before the 1900 is added; otherwise a two-digit year 0 with day 0 would become the
  // last day of 1899.
  if (year32 == 0 && month == 1 && day == 0) return kBlankDay;
  // Whole years out of the month, so that month 13 is January of the next
  // year and month 0 December of the one before.
  int64_t zeroBased = static_cast<int64_t>(month) - 1;
  // Rounds down for negative values too: month 0 gives -1 year and month 12, month 14 gives 1 year
  // and month 2.
  int64_t years = zeroBased >= 0 ? zeroBased / 12 : -((-zeroBased + 11) / 12);
  int64_t year = year32 + years;
  month = static_cast<int>(zeroBased - years * 12) + 1;
  if (twoDigitYear) year += 1900;
  // Carrying months can also land on year 0, as month 0 of year 1 does.
  if (year == 0 || year > INT32_MAX || year < INT32_MIN) return kBlankDay;
  // The day is not checked against the month's length, so 31 April runs on into 1 May and day 0 is
  // the last day of the month before.
  int64_t dayOfYear = static_cast<int64_t>(day) + kDaysBefore[IsLeapYear(static_cast<int32_t>(year))][month - 1];
  int64_t result;
  if (year >= 1) {
    result = JulianDayOfYear64(year) + dayOfYear;
  } else {
    // BC numbers count down from year 1, with the day of the year subtracted as well: 1 January of
    // 1 BC is 1721424. The term (e + 3) / 4 counts the leap years passed, 1 for e = 1 to 4 and 2
    // for e = 5.
    int64_t e = -year - 1;  // the BC years after this one
    result = kLastDayBeforeYearOne - dayOfYear - (365 * e + (e + 3) / 4);
  }
  // The blank day's own number and everything above it are reserved, so a real date stays below
  // it.
  if (result >= kBlankDay || result < INT32_MIN) return kBlankDay;
  return static_cast<int32_t>(result);
}

int32_t DayNumberFromDigits(const char *digits) {
  if (std::strncmp(digits, "        ", 8) == 0) return kBlankDay;
  return DayNumberFromParts(FieldValue(digits, 4), FieldValue(digits + 4, 2), FieldValue(digits + 6, 2), false);
}

DateParts &SplitDateParts() {
  static DateParts parts;
  return parts;
}

int32_t SplitJulianDay(int32_t dayNumber) {
  DateParts &parts = SplitDateParts();
  int64_t day = dayNumber;
  if (day > kLastDayBeforeYearOne) {
    // Whole Gregorian years from year 1: estimate, then settle.
    int64_t year = (day - kLastDayBeforeYearOne) * 400 / kDaysInFourCenturies + 1;
    while (JulianDayOfYear64(year) >= day) --year;
    while (JulianDayOfYear64(year + 1) < day) ++year;
    // The settled year starts below the day, so the remainder counts from 1: day 1721426 gives
    // year 1 and day 1.
    parts.year = static_cast<int32_t>(year);
    return static_cast<int32_t>(day - JulianDayOfYear64(year));
  }
  // Whole BC years from 1 BC while the days left exceed the year's length;
  // four of them, the first leap, make 1461 days.
  int64_t n = kLastDayBeforeYearOne - day;
  int64_t count = 1;
  if (n > 0) {
    // Counting from 0 keeps the last day of a year inside it. For n = 367, m is 366, which passes
    // the leap year 1 BC: count becomes 2 and n becomes 1, the first day of 2 BC.
    int64_t m = n - 1;
    count += m / kDaysInFourYears * 4;
    m %= kDaysInFourYears;
    if (m >= 366) {
      m -= 366;
      count += 1 + m / 365;
      m %= 365;
    }
    n = m + 1;
  }
  parts.year = static_cast<int32_t>(-count);
  return static_cast<int32_t>(n);
}

// Needs the year that SplitJulianDay has just stored, as it picks the table row. Day 60 of a
// common year passes 31 and 59, stops at month 3 and leaves day 1.
void SplitDayOfYear(int32_t dayOfYear) {
  DateParts &parts = SplitDateParts();
  const int *before = kDaysBefore[IsLeapYear(parts.year)];
  int month = 1;
  while (month < 12 && before[month] < dayOfYear) ++month;
  parts.month = month;
  parts.day = dayOfYear - before[month - 1];
}

namespace {
const DateParts &Split(int32_t dayNumber) {
  SplitDayOfYear(SplitJulianDay(dayNumber));
  return SplitDateParts();
}
}  // namespace

// The blank date answers 0, which no real date has as year, month or day, and leaves the shared
// parts untouched.
int32_t YearOfJulianDay(int32_t dayNumber) { return dayNumber == kBlankDay ? 0 : Split(dayNumber).year; }
int32_t MonthOfJulianDay(int32_t dayNumber) { return dayNumber == kBlankDay ? 0 : Split(dayNumber).month; }
int32_t DayOfJulianDay(int32_t dayNumber) { return dayNumber == kBlankDay ? 0 : Split(dayNumber).day; }

int32_t Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DayNumberFromParts(now.wYear, now.wMonth, now.wDay, false);
}

DateDigits FormatDateDigits(int32_t year, int month, int day) {
  DateDigits out;
  // Widened before the sign is turned, since the lowest 32-bit year has no positive counterpart in
  // 32 bits.
  int64_t magnitude = year < 0 ? -static_cast<int64_t>(year) : year;
  // Years beyond four digits show as 9999 rather than losing their leading digits.
  PutDigits(out.digits, magnitude > 9999 ? 9999 : magnitude, 4);
  PutDigits(out.digits + 4, month, 2);
  PutDigits(out.digits + 6, day, 2);
  out.bc = year < 0 ? 1 : 0;
  return out;
}

DateDigits DayNumberToDigits(int32_t dayNumber) {
  if (dayNumber == kBlankDay) {
    DateDigits blank;
    std::memset(blank.digits, ' ', sizeof blank.digits);
    blank.bc = 0;
    return blank;
  }
  const DateParts &parts = Split(dayNumber);
  return FormatDateDigits(parts.year, parts.month, parts.day);
}

std::string FormatDateParts(const DateDigits &digits) {
  DateTextLayout layout = CurrentDateTextLayout();
  // The text starts out as separators only, and the fields overwrite all but the two places
  // between them.
  std::string text(layout.width, GetRuntimeSettings().dateSeparator);
  if (layout.width == 10)
    text.replace(layout.year, 4, digits.digits, 4);
  else
    text.replace(layout.year, 2, digits.digits + 2, 2);
  text.replace(layout.month, 2, digits.digits + 4, 2);
  text.replace(layout.day, 2, digits.digits + 6, 2);
  // The mark goes beyond the layout's width; ParseDateText accepts it after the third number.
  if (digits.bc) text += " BC";
  return text;
}

std::string FormatDate(int32_t dayNumber) {
  if (dayNumber == kBlankDay) return std::string(CurrentDateTextLayout().width, ' ');
  return FormatDateParts(DayNumberToDigits(dayNumber));
}

std::string FormatToday() { return FormatDate(Today()); }

int32_t ParseDateText(const char *text, const char **rest) {
  const char *p = text;
  int64_t numbers[3];
  int yearDigits[3];
  for (int i = 0; i < 3; ++i) {
    SkipDateBlanks(p);
    yearDigits[i] = ReadNumber(p, &numbers[i]);
    if (yearDigits[i] == 0) return kBlankDay;
    if (i < 2) {
      SkipDateBlanks(p);
      if (!*p) return kBlankDay;
      ++p;  // the separator, whatever it is
    }
  }
  SkipDateBlanks(p);
  bool bc = false;
  if ((p[0] == 'B' || p[0] == 'b') && (p[1] == 'C' || p[1] == 'c')) {
    bc = true;
    p += 2;
    SkipDateBlanks(p);
  }
  if (*p) {
    // Text left over is accepted only when it starts with a digit and the caller asked for the
    // rest.
    if (!rest || !std::isdigit(static_cast<unsigned char>(*p))) return kBlankDay;
    *rest = p;
  } else if (rest) {
    *rest = nullptr;
  }

  int y, m, d;
  switch (OrderOf(GetRuntimeSettings().dateFormat)) {
    case kMonthDayYear:
      m = 0, d = 1, y = 2;
      break;
    case kYearMonthDay:
      y = 0, m = 1, d = 2;
      break;
    default:
      d = 0, m = 1, y = 2;
      break;
  }
  // The numbers are still in the order written; y, m and d say which is which under the current
  // format.
  int64_t year = numbers[y];
  // A BC year is the year written; the 1900s rule is for common-era years
  // written short.
  if (bc)
    year = -year;
  else if (yearDigits[y] <= 2)
    year += 1900;
  // A year written "00" has become 1900 by now, so this catches "0000" and "0 BC".
  if (year == 0) return kBlankDay;
  if (year > INT32_MAX) return kBlankDay;
  // The flag is false because the 1900 has already been added above.
  return DayNumberFromParts(static_cast<int32_t>(year), static_cast<int>(numbers[m]), static_cast<int>(numbers[d]),
                            false);
}

bool LooksLikeDateLiteral(const char *text) {
  const char *p = text;
  bool onlySeparators = true;
  for (const char *q = p; *q && *q != '}'; ++q)
    if (*q != ' ' && !IsDateSeparator(*q)) onlySeparators = false;
  // A literal with no digits, such as "{  /  /  }" after its brace, counts as an empty date.
  if (onlySeparators) return true;

  char separator = 0;
  for (int i = 0; i < 3; ++i) {
    SkipDateBlanks(p);
    int64_t value;
    if (ReadNumber(p, &value) == 0) return false;
    SkipDateBlanks(p);
    if (i == 2) break;
    // Both separators must be the same: "12/31/99" passes, "12/31-99" does not. The size of the
    // numbers is not checked here.
    if (!IsDateSeparator(*p) || (i == 1 && *p != separator)) return false;
    separator = *p++;
  }
  return *p == '\0' || *p == '}';
}

bool ValidateDateText(const char *digits, std::string *message) {
  if (std::strncmp(digits, "        ", 8) == 0) return true;
  int year = FieldValue(digits, 4);
  int month = FieldValue(digits + 4, 2);
  int day = FieldValue(digits + 6, 2);
  UINT id = 0;
  if (year < 1) id = kIdYearNotValid;
  // Runs after the year's check and replaces its finding: year 0 with month 13 reports the month.
  // The day is looked at only when the month is valid, since its limit depends on it.
  if (month < 1 || month > 12)
    id = kIdMonthNotValid;
  else if (day < 1 || day > DaysInMonth(year, month))
    id = kIdDayNotValid;
  if (id == 0) return true;
  if (message) *message = LoadResString(id);
  return false;
}

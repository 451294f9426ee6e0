// Dates and numbers as text tables write and read them. The separator,
// the order of day, month and year, the year's digits and the leading
// zeros come from the session's date format; the decimal separator and the
// leading zero of fractions from its number format.
#include "platform/engine/src/text/text_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_error.h"

namespace {

// The length is bounded by the array, so a separator that fills it without a terminating zero is
// still read correctly. An empty result makes ParseDate split by fixed widths.
std::string Separator(const EngineDateFormat &f) {
  return std::string(f.separator, strnlen(f.separator, sizeof f.separator));
}

// The width is a minimum: 7 at width 2 gives "07", while 12 at width 1 stays "12".
std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// An empty part is refused, so "1//2024" is no date; signs and inner blanks, which atoi would let
// through, are refused too.
bool AllDigits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string Trimmed(const std::string &text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

// Day and month count two digits each even when leading zeros are off, so the width holds the
// longest date: 4 + 4 + 2 = 10 with a four-digit year and a one-character separator.
uint16_t DateWidth(const EngineDateFormat &f) {
  return uint16_t((f.fourDigitYear ? 4 : 2) + 4 + 2 * Separator(f).size());
}

std::string FormatDate(int32_t date, const EngineDateFormat &f) {
  int month = 0, day = 0, year = 0;
  if (!DecodeDate(date, month, day, year)) Fail(kEngInvalidDate);
  std::string y = f.fourDigitYear ? Digits(year, 4) : Digits(year % 100, 2);
  std::string m = Digits(month, f.leadingZeroMonth ? 2 : 1), d = Digits(day, f.leadingZeroDay ? 2 : 1);
  std::string s = Separator(f);
  switch (f.order) {
    case 0: return m + s + d + s + y;
    case 1: return d + s + m + s + y;
    default: return y + s + m + s + d;
  }
}

std::optional<int32_t> ParseDate(const std::string &given, const EngineDateFormat &f) {
  std::string text = Trimmed(given);
  if (text.empty()) return std::nullopt;
  std::string s = Separator(f);
  std::string parts[3];
  if (!s.empty()) {
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      // The last part takes all the remaining text, so a surplus separator ends up in it and fails
      // the digit check.
      size_t next = i < 2 ? text.find(s, at) : text.size();
      if (next == std::string::npos) Fail(kEngInvalidDate, "Not a date: " + text);
      parts[i] = text.substr(at, next - at);
      at = next + s.size();
    }
  } else {
    // Without a separator the parts have fixed widths.
    int yearWidth = f.fourDigitYear ? 4 : 2;
    int widths[3] = {2, 2, 2};
    widths[f.order == 2 ? 0 : 2] = yearWidth;
    if (text.size() != size_t(yearWidth + 4)) Fail(kEngInvalidDate, "Not a date: " + text);
    parts[0] = text.substr(0, size_t(widths[0]));
    parts[1] = text.substr(size_t(widths[0]), size_t(widths[1]));
    parts[2] = text.substr(size_t(widths[0] + widths[1]));
  }
  for (const std::string &p : parts)
    if (!AllDigits(p)) Fail(kEngInvalidDate, "Not a date: " + text);
  int a = std::atoi(parts[0].c_str()), b = std::atoi(parts[1].c_str()), c = std::atoi(parts[2].c_str());
  int month = f.order == 0 ? a : b, day = f.order == 0 ? b : f.order == 1 ? a : c, year = f.order == 2 ? a : c;
  size_t yearDigits = (f.order == 2 ? parts[0] : parts[2]).size();
  // The digits written decide, not the value: "95" becomes 1995, but "0095" stays year 95.
  if (yearDigits <= 2 && f.yearBiased) year += 1900;
  int32_t date = 0;
  if (!EncodeDate(month, day, year, date)) Fail(kEngInvalidDate, "Not a date: " + text);
  return date;
}

std::string FormatNumber(double value, int decimals, const EngineNumberFormat &f) {
  if (!std::isfinite(value)) Fail(kEngValueOutOfRange);
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // A small negative can round to zero: -0.001 with two decimals prints as "-0.00" and becomes
  // "0.00".
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // never "-0.00"
  size_t point = s.find('.');
  if (point != std::string::npos) {
    s[point] = f.decimalSeparator ? f.decimalSeparator : '.';
    size_t digit = s[0] == '-' ? 1 : 0;
    // Only a lone zero before the point goes: "-0.50" becomes "-.50", while "10.50" keeps its
    // digits. Without decimals there is no point, so "0" stays.
    if (!f.leadingZero && point == digit + 1 && s[digit] == '0') s.erase(digit, 1);
  }
  return s;
}

std::optional<double> ParseNumber(const std::string &given, const EngineNumberFormat &f) {
  std::string text = Trimmed(given);
  if (text.empty()) return std::nullopt;
  char separator = f.decimalSeparator ? f.decimalSeparator : '.';
  for (char &c : text)
    if (c == separator) c = '.';
  char *end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod also takes exponents, hexadecimal, "inf" and "nan", which the letter check refuses. The
  // end check catches trailing text such as "12 3", and the finite check catches digits too many
  // for a double.
  if (end != text.c_str() + text.size() || !std::isfinite(value) || text.find_first_of("eExXnNiI") != std::string::npos)
    Fail(kEngValueOutOfRange, "Not a number: " + given);
  return value;
}

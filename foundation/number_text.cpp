// The xBase number formatter. The layout rules (where the placeholder for a
// carry goes, when a value below 1 gets its "0" before the point, when the
// exponent form takes over) are those of the language's number display, so a
// table written by one program reads the same in another.
#include "foundation/number_text.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/math_error.h"
#include "foundation/runtime_settings.h"

namespace {

bool overflowed = false;

// The exponent of the math-error value's digit string: beyond the largest
// exponent an 80-bit float can have, so the exponent form gives stars.
constexpr int kStarsExponent = 4933;
constexpr int kLargestExponent = 4932;

std::string Stars(int count) {
  overflowed = true;
  return std::string(std::max(count, 0), '*');
}

// ".ddddE+nn": the exponent form of step 4.
std::string ExponentForm(const char *digits, int width, int decpt, bool negative, int fieldWidth) {
  int exponent = decpt > 0 ? decpt : -decpt;
  if (exponent > kLargestExponent || fieldWidth < (exponent > 99 ? 8 : 7))
    return Stars(width == 0 ? 13 : fieldWidth);
  int exponentWidth = exponent > 99 ? 3 : exponent > 9 ? 2 : 1;
  int mantissa = width == 0 ? (exponent > 99 ? 13 : 14) : width - 4 - exponentWidth;
  int available = static_cast<int>(std::strlen(digits));
  std::string text(1, negative ? '-' : ' ');
  text += '.';
  for (int i = 0; i < mantissa; ++i) text += i < available ? digits[i] : '0';
  if (available > mantissa) overflowed = true;
  text += 'E';
  text += decpt > 0 ? '+' : '-';
  text += std::to_string(exponent);
  return text;
}

// The digits of a value from 0.5 up to 2^63 read off its binary mantissa:
// exact, rounded to nearest with ties to even, as the C library's
// formatter rounds (reports format a number in every row, and the
// formatter's long-double path is slow). False for any other value or
// rounding mode.
bool MantissaDigitString(long double magnitude, char digits[kFloatDigits + 1], int *decpt) {
  if (!(magnitude >= 0.5L && magnitude < 9223372036854775808.0L) || std::fegetround() != FE_TONEAREST) return false;
  using Wide = unsigned __int128;
  int exponent = 0;
  const long double fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction x 2^exponent
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const int shift = 64 - exponent;  // magnitude = mantissa / 2^shift, shift 1 to 64
  const Wide one = Wide{1} << shift;
  const uint64_t whole = shift == 64 ? 0 : mantissa >> shift;
  Wide rest = shift == 64 ? Wide{mantissa} : Wide{mantissa & ((uint64_t{1} << shift) - 1)};
  char reversed[kFloatDigits];
  int length = 0;
  for (uint64_t w = whole; w != 0; w /= 10) reversed[length++] = static_cast<char>('0' + w % 10);
  int count = 0;
  while (count < length) digits[count] = reversed[length - 1 - count], ++count;
  *decpt = length;
  // Below 1 the first digit after the point is at least 5: no leading zero.
  while (count < kFloatDigits) {
    rest *= 10;
    digits[count++] = static_cast<char>('0' + static_cast<int>(rest >> shift));
    rest &= one - 1;
  }
  digits[kFloatDigits] = 0;
  const Wide twice = rest << 1;
  const bool odd = (digits[kFloatDigits - 1] - '0') % 2 != 0;
  if (twice > one || (twice == one && odd)) {
    int i = kFloatDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++*decpt;
    }
  }
  return true;
}

}  // namespace

void FloatToDigitString(long double x, char digits[kFloatDigits + 1], int *decpt, bool *negative) {
  *negative = x < 0;
  if (x == 0) {
    std::memset(digits, '0', kFloatDigits);
    digits[kFloatDigits] = 0;
    *decpt = 0;
    return;
  }
  if (MantissaDigitString(std::fabs(x), digits, decpt)) return;
  // d.dddddddddddddddddde+x: the leading digit, 18 more, the exponent.
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kFloatDigits - 1, std::fabs(x));
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, kFloatDigits - 1);
  digits[kFloatDigits] = 0;
  *decpt = std::atoi(text + kFloatDigits + 2) + 1;
}

std::string FormatDigits(const char *digits, int width, int decimals, int decpt, bool negative) {
  overflowed = false;
  width = std::max(width, 0);
  int n = std::max(decimals, 0);
  int p = decpt;
  if (p < -10) {
    digits = "0";
    p = 0;
    negative = false;
  }
  int sign = negative ? 1 : 0;
  int d = n > 0 ? n + 1 : 0;
  int g = width > 0 ? width : d + std::max(10, p + sign);

  if (p < 0 && n == 0) return std::string(g - 1, ' ') + "0";
  if (p > 20 || p > g || p < -n) return ExponentForm(digits, width, p, negative, g);

  int integerDigits = std::max(p, 0);
  if (g - d < integerDigits + sign) {
    if (integerDigits + sign > g) return Stars(g);
    n = std::max(n - (integerDigits + sign - (g - d)), 0);
    d = n > 0 ? n + 1 : 0;
  }

  const int available = static_cast<int>(std::strlen(digits));
  int next = 0;  // the digits taken so far
  auto take = [&]() { return next < available ? digits[next++] : (++next, '0'); };

  // A value below 1 shows a "0" before the point when the width leaves room.
  bool zeroBeforePoint = p <= 0 && g - d - sign >= 1;
  int inFront = g - d - integerDigits - (zeroBeforePoint ? 1 : 0);
  std::string text(std::max(inFront - 1, 0), ' ');
  const size_t placeholder = text.size();
  text += '0';  // room for a carry out of the first digit
  for (int i = 0; i < integerDigits; ++i) text += take();
  if (zeroBeforePoint) text += '0';
  size_t point = std::string::npos;
  if (n > 0) {
    point = text.size();
    text += GetRuntimeSettings().decimalPoint;
    int leadingZeros = p < 0 ? std::min(-p, n) : 0;
    text.append(leadingZeros, '0');
    for (int i = leadingZeros; i < n; ++i) text += take();
  }

  // Half up, carrying through nines and over the point.
  bool carriedIntoPlaceholder = false;
  if ((next < available ? digits[next] : '0') >= '5') {
    for (size_t i = text.size(); i-- > placeholder;) {
      if (i == point) continue;
      if (text[i] == '9') {
        text[i] = '0';
        continue;
      }
      ++text[i];
      carriedIntoPlaceholder = i == placeholder;
      break;
    }
  }

  if (text[placeholder] == '0') {
    if (inFront >= 1 || negative || available == 0)
      text[placeholder] = ' ';
    else
      text.erase(placeholder, 1);
  }

  if (negative) {
    if (carriedIntoPlaceholder) {
      if (placeholder > 0)
        text[placeholder - 1] = '-';
      else
        text.insert(text.begin(), '-');
    } else if (placeholder + 1 < text.size() && text[placeholder + 1] != '0') {
      text[placeholder] = '-';
    } else if (GetRuntimeSettings().decimals != 0 && n > 0) {
      text[placeholder] = '-';
    }
  }
  // A carry out of the first digit (99.999 becoming 100.00) can leave the
  // text one character wider than its field, which would spill into the next
  // field of a record. The rounded value is exactly a power of ten: format
  // that instead, so that it loses a decimal or turns into stars like any
  // other number with one more integer digit.
  if (carriedIntoPlaceholder && static_cast<int>(text.size()) > g)
    return FormatDigits("1", width, decimals, p + 1, negative);
  return text;
}

std::string FormatNumber(long double x, int width, int decimals) {
  char digits[kFloatDigits + 1];
  int decpt;
  bool negative;
  if (x == kMathErrorValue || !std::isfinite(x)) {
    FloatToDigitString(kMathErrorValue, digits, &decpt, &negative);
    return FormatDigits(digits, width, decimals, kStarsExponent, false);
  }
  FloatToDigitString(x, digits, &decpt, &negative);
  return FormatDigits(digits, width, decimals, decpt, negative);
}

std::string FormatNumberString(const char *text, int width, int decimals) {
  const char point = GetRuntimeSettings().decimalPoint;
  while (*text == ' ') ++text;
  bool negative = *text == '-';
  if (negative) ++text;
  std::string digits;
  int decpt = 0;
  bool afterPoint = false;
  for (;; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (std::isdigit(c)) {
      if (digits.empty() && c == '0') {
        if (afterPoint) --decpt;  // a leading zero after the point moves it
        continue;
      }
      digits += static_cast<char>(c);
      if (!afterPoint) ++decpt;
    } else if (!afterPoint && (c == '.' || c == static_cast<unsigned char>(point))) {
      afterPoint = true;
    } else {
      break;
    }
  }
  if (digits.empty()) {
    decpt = 0;
    negative = false;
  }
  return FormatDigits(digits.c_str(), width, decimals, decpt, negative);
}

std::string FormatZero(int width, int decimals) {
  std::string zero = "0";
  if (decimals > 0) {
    zero += GetRuntimeSettings().decimalPoint;
    zero.append(decimals, '0');
  }
  if (static_cast<int>(zero.size()) >= width) return zero;
  return std::string(width - zero.size(), ' ') + zero;
}

bool NumberTextOverflowed() { return overflowed; }

std::string FormatPaddedInt(long value, int width, char pad) {
  std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long>(value)
                                                : static_cast<unsigned long>(value));
  if (value < 0) digits.insert(digits.begin(), '-');
  if (static_cast<int>(digits.size()) >= width) return digits;
  return std::string(width - digits.size(), pad) + digits;
}

long double ReadDecimalText(const char *text) {
  // The quick reading needs a significand that holds any 19-digit integer.
  static_assert(std::numeric_limits<long double>::digits >= 64);
  constexpr int kMostDigits = 19;
  constexpr int kMostDecimals = 27;  // 10^27 = 2^27 * 5^27, and 5^27 < 2^64
  const char *at = text;
  while (*at == ' ') ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  uint64_t digits = 0;
  int significant = 0, decimals = 0;
  bool anyDigit = false, point = false;
  for (;; ++at) {
    if (*at >= '0' && *at <= '9') {
      anyDigit = true;
      if (point) ++decimals;
      if (digits == 0 && *at == '0') continue;  // leading zeros count for nothing
      if (++significant > kMostDigits) return std::strtold(text, nullptr);
      digits = digits * 10 + static_cast<uint64_t>(*at - '0');
    } else if (*at == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Anything after the number (an exponent, blanks, other characters) and
  // anything unusual before it is left to the C library.
  if (*at != '\0' || !anyDigit || decimals > kMostDecimals) return std::strtold(text, nullptr);
  long double scale = 1.0L;
  for (int i = 0; i < decimals; ++i) scale *= 10.0L;
  // The sign goes on before the one rounding: rounding up or down is not
  // the same for a number and its negative.
  const long double magnitude = static_cast<long double>(digits);
  return (negative ? -magnitude : magnitude) / scale;
}

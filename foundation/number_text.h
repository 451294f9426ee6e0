// Number text: every number the run time shows, stores in a table field or
// returns from STR-style formatting goes through this formatter. A number is
// first turned into its digit string (the significant decimal digits and the
// position of the decimal point) and then laid out in a field of a given
// width and number of decimals: fixed form with half-up rounding, the
// exponent form when the number does not fit, stars when even that fails.
// The formatter never fails; what does not fit sets the overflow flag.
#pragma once

#include <string>

// The number of significant digits of an 80-bit float's digit string.
constexpr int kFloatDigits = 19;

// The digit string of x: kFloatDigits digits and a NUL, rounded, without
// point or sign; the value is 0.d1d2... x 10^decpt. Zero gives zeros and
// decpt 0.
void FloatToDigitString(long double x, char digits[kFloatDigits + 1], int *decpt, bool *negative);

// The common formatter. width 0 chooses the width (at least 10 positions for
// the integer part and sign, plus the decimals); decimals below 0 count as 0.
// The decimal point is the settings record's.
std::string FormatDigits(const char *digits, int width, int decimals, int decpt, bool negative);
// The text of x; the math-error value, an infinity and a NaN show as stars.
std::string FormatNumber(long double x, int width, int decimals);
// The same for a number given as decimal text: leading blanks, an optional
// "-", digits with one decimal point ("." or the settings' point); reading
// stops at any other character. An empty text formats as 0.
std::string FormatNumberString(const char *text, int width, int decimals);
// The value of a number text as strtold reads it (leading white space, a
// sign, digits with a point, an exponent, and so on). A plain decimal of at
// most 19 significant digits and 27 decimals, after blanks and a sign, is
// read without the C library: its digits and its power of ten are exact, so
// the one rounding of their quotient gives strtold's own result.
long double ReadDecimalText(const char *text);
// Blanks ending in "0", or in "0", the point and `decimals` zeros; at least
// `width` characters.
std::string FormatZero(int width, int decimals);

// Whether the last formatting wrote stars or dropped digits of the exponent
// form; every formatting clears it first. The table layer reads it after
// formatting a field value.
bool NumberTextOverflowed();

// The value right-aligned in `width` characters filled with `pad`; a
// negative value has "-" just before its digits. A value wider than the
// width keeps all its digits.
std::string FormatPaddedInt(long value, int width, char pad);

// Numbers as the 12-byte packed decimals that numeric keys of multiple-index
// files hold: a little-endian u16 (bits 0-9 the decimal exponent + 308, bits
// 10-14 the digit count, bit 15 the sign), then up to 20 digits two a byte,
// high nibble first; the value is 0.d1 d2 ... dn x 10^exponent. Index keys,
// relation keys and key ranges all make their numbers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kKeyBcdSize = 12;

// The key of a number's text: blanks, a sign, digits with an optional point
// and exponent; at most the first 20 digits count; an empty text is 0.
void ParseKeyBcd(const std::string &text, uint8_t *key);
// The number as decimal text before any width applies: "-12.50", ".1E+26",
// "0"; 13 stars for an exponent out of range.
std::string KeyBcdText(const uint8_t *key);
// KeyBcdText laid out in a field of the width and decimals (width 0: the
// formatter's own).
std::string FormatKeyBcd(const uint8_t *key, int width, int decimals);
long double KeyBcdToLongDouble(const uint8_t *key);
// The integer part; 0 for a magnitude below 1 or of ten digits and more.
int32_t KeyBcdToInt32(const uint8_t *key);
void Int32ToKeyBcd(int32_t value, uint8_t *key);
// The key of a number, to 15 significant digits (what a double carries).
void LongDoubleToKeyBcd(long double value, uint8_t *key);

// The 12-byte packed-decimal numbers that numeric keys of multiple-index
// files hold: a little-endian u16 (bits 0-9 the decimal exponent + 308,
// bits 10-14 the digit count, bit 15 the sign), then up to 20 digits two
// per byte, high nibble first. Value = 0.d1 d2 ... dn x 10^e.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kKeyBcdLength = 12;
// The normalised form's length: a sign class, the exponent, the digits.
constexpr size_t kKeyBcdNormalisedLength = 13;

// Decimal text (blanks, sign, digits, point, exponent) to a key.
void ParseKeyBcd(std::string_view text, uint8_t *key);
// <0, 0, >0 by value (trailing zero digits do not matter).
int CompareKeyBcd(const uint8_t *a, const uint8_t *b);
// Bytes whose memcmp order is the value order.
void NormaliseKeyBcd(const uint8_t *key, uint8_t *out);
// Whether bytes can be a key: digit count, nibbles, exponent in range.
bool ValidKeyBcd(const uint8_t *key);
// The value as plain decimal text ("-12.5", "0").
std::string KeyBcdText(const uint8_t *key);

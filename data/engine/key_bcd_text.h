// Numbers as the 12-byte packed decimals that numeric keys of multiple-index
// files hold: a little-endian u16 (bits 0-9 the decimal exponent + 308, bits
// 10-14 the digit count, bit 15 the sign), then up to 20 digits two a byte,
// high nibble first; the value is 0.d1 d2 ... dn x 10^exponent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kKeyBcdSize = 12;

// The key of a number, to 15 significant digits (what a double carries).
void MakeKeyBcd(long double value, uint8_t *key);
// The key of a number's text (leading blanks allowed; an empty text is 0).
void ParseKeyBcdText(const std::string &text, uint8_t *key);

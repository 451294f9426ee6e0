// Packed-decimal numbers: the record in which the database engine exchanges
// exact decimal field values (BCD fields, the numeric values of SQL tables),
// and its conversion to and from the 80-bit floats the run time computes
// with. The table layer turns the failure code into an engine error.
#pragma once

#include <cstdint>

constexpr int kBcdMaxDigits = 64;

// As exchanged with the engine: at most 34 bytes, of which a record of
// precision p uses 2 + (p + 1) / 2.
#pragma pack(push, 1)
struct PackedDecimal {
  uint8_t precision;  // the number of decimal digits, 1 to 64
  uint8_t flags;      // kBcdNegative, kBcdSpecial and the number of places
  // Two digits a byte, high nibble first, most significant first; an odd
  // last digit fills the high nibble of the last byte.
  uint8_t digits[kBcdMaxDigits / 2];
};
#pragma pack(pop)
static_assert(sizeof(PackedDecimal) == 34);

constexpr uint8_t kBcdNegative = 0x80;
constexpr uint8_t kBcdSpecial = 0x40;  // not a number
constexpr uint8_t kBcdPlacesMask = 0x3F;

constexpr uint16_t kBcdFailure = 0x2701;

// Fills the record with the value rounded to `places` digits after the point
// (ties to even), keeping at most 18 significant digits. 0, or kBcdFailure
// with the not-a-number flag set for an infinity, a NaN or a value whose
// integer digits need more than the precision. Writes only the record's own
// bytes.
uint16_t LongDoubleToBcd(PackedDecimal *record, long double value, int precision, int places);
// The value of a record, using its first 19 significant digits. An invalid
// record (marked not a number, precision or places above 64, places above
// the precision, a nibble that is not a decimal digit) gives kBcdFailure and
// the 80-bit value with exponent field 0x3FFF and every mantissa bit set.
uint16_t BcdToLongDouble(long double *value, const PackedDecimal &record);

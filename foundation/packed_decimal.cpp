// Conversion between packed-decimal records and 80-bit floats. The digits are
// produced from the scaled and rounded magnitude, so a value such as 123.45,
// which no binary float holds exactly, still gives the digits 12345.
#include "foundation/packed_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// More significant digits than an 80-bit float carries are not produced.
constexpr int kSignificantDigits = 18;
// The digits read back from a record; later ones count as 0.
constexpr int kDigitsRead = 19;
// The largest power of ten one scaling step uses.
constexpr int kLargestPower = 4932;

int RecordBytes(int precision) { return (precision + 1) / 2; }

long double ScaleByPowerOfTen(long double x, int power) {
  while (power > kLargestPower) {
    x *= std::pow(10.0L, kLargestPower);
    power -= kLargestPower;
  }
  while (power < -kLargestPower) {
    x /= std::pow(10.0L, kLargestPower);
    power += kLargestPower;
  }
  return power >= 0 ? x * std::pow(10.0L, power) : x / std::pow(10.0L, -power);
}

// The number of digits before the point: 10^(k-1) <= x < 10^k.
int IntegerDigits(long double x) {
  int k = static_cast<int>(std::floor(std::log10(x))) + 1;
  if (ScaleByPowerOfTen(1.0L, k - 1) > x)
    --k;
  else if (ScaleByPowerOfTen(1.0L, k) <= x)
    ++k;
  return k;
}

int DigitAt(const PackedDecimal &record, int i) {
  uint8_t byte = record.digits[i / 2];
  return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

void SetDigitAt(PackedDecimal *record, int i, int digit) {
  uint8_t &byte = record->digits[i / 2];
  byte = i % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | (digit << 4))
                    : static_cast<uint8_t>((byte & 0xF0) | digit);
}

uint16_t Special(PackedDecimal *record) {
  record->flags |= kBcdSpecial;
  return kBcdFailure;
}

}  // namespace

uint16_t LongDoubleToBcd(PackedDecimal *record, long double value, int precision, int places) {
  precision = std::clamp(precision, 0, kBcdMaxDigits);
  places = std::clamp(places, 0, precision);
  record->precision = static_cast<uint8_t>(precision);
  record->flags = static_cast<uint8_t>(places);
  std::memset(record->digits, 0, RecordBytes(precision));
  if (!std::isfinite(value)) return Special(record);
  if (value == 0) return 0;

  long double magnitude = std::fabs(value);
  int k = IntegerDigits(magnitude);
  int n = k + places;
  if (n < 0) return 0;  // too small for the places: zero
  int trailingZeros = 0;
  if (n > kSignificantDigits) {
    trailingZeros = n - kSignificantDigits;
    n = kSignificantDigits;
  }
  long double scaled = ScaleByPowerOfTen(magnitude, n - k);
  if (n > 0 && scaled < ScaleByPowerOfTen(1.0L, n - 1))
    --n;
  else if (scaled >= ScaleByPowerOfTen(1.0L, n))
    ++n;
  long double rounded = std::nearbyint(scaled);  // ties to even

  std::string produced;
  if (n == 0) {
    if (rounded == 1) produced = "1";
  } else {
    auto integer = static_cast<unsigned long long>(rounded);
    for (int i = 0; i < n; ++i, integer /= 10)
      produced.insert(produced.begin(), static_cast<char>('0' + integer % 10));
    if (integer != 0) produced.insert(produced.begin(), '1');  // rounding reached 10^n
  }
  if (produced.empty()) return 0;
  int total = static_cast<int>(produced.size()) + trailingZeros;
  if (total > precision) return Special(record);

  int first = precision - total;
  for (size_t i = 0; i < produced.size(); ++i)
    SetDigitAt(record, first + static_cast<int>(i), produced[i] - '0');
  if (value < 0) record->flags |= kBcdNegative;
  return 0;
}

uint16_t BcdToLongDouble(long double *value, const PackedDecimal &record) {
  int precision = record.precision;
  int places = record.flags & kBcdPlacesMask;
  bool valid = !(record.flags & kBcdSpecial) && precision <= kBcdMaxDigits && places <= precision;
  for (int i = 0; valid && i < precision; ++i) valid = DigitAt(record, i) <= 9;
  if (!valid) {
    // Exponent field 0x3FFF, every mantissa bit set: the engine's mark of a
    // value that could not be read.
    const uint8_t bytes[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F};
    *value = 0;
    std::memcpy(value, bytes, sizeof bytes);
    return kBcdFailure;
  }
  int i = 0;
  while (i < precision && DigitAt(record, i) == 0) ++i;
  if (i == precision) {
    *value = 0;  // positive, whatever the sign flag says
    return 0;
  }
  long double result = 0;
  for (int used = 0; i < precision; ++i, ++used)
    result = result * 10 + (used < kDigitsRead ? DigitAt(record, i) : 0);
  if (record.flags & kBcdNegative) result = -result;
  *value = result / std::pow(10.0L, places);
  return 0;
}

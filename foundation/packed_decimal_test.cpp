/*
 * Checks the conversions between long double values and packed-decimal records in both directions.
 * Digits unpacks a record into text for comparison, while Record packs one by hand, so the reading
 * tests do not depend on the writing routine. Tables of cases exercise rounding, precision limits
 * and rejected input, and the round trip joins the two conversions.
 */
#include "foundation/packed_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The record's digits as text, most significant first.
std::string Digits(const PackedDecimal &record) {
  std::string text;
  for (int i = 0; i < record.precision; ++i) {
    uint8_t byte = record.digits[i / 2];
    text += static_cast<char>('0' + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
  }
  return text;
}

PackedDecimal Record(int precision, uint8_t flags, const std::string &digits) {
  PackedDecimal record{};
  record.precision = static_cast<uint8_t>(precision);
  record.flags = flags;
  for (size_t i = 0; i < digits.size(); ++i) {
    uint8_t digit = static_cast<uint8_t>(digits[i] - '0');
    // The zeroed record lets each nibble be merged with OR. A ':' becomes 10, which is how "12:4"
    // yields a nibble that is no decimal digit.
    record.digits[i / 2] |= i % 2 == 0 ? digit << 4 : digit;
  }
  return record;
}

// At two places 99.999 scales to 9999.9 and rounds to 10000: five digits, a failure at precision 4
// but a fit at precision 5.
TEST(PackedDecimal, ConvertsValuesToRecords) {
  struct {
    long double value;
    int precision;
    int places;
    uint16_t result;
    uint8_t flags;
    const char *digits;
  } cases[] = {
      {123.45L, 10, 2, 0, 0x02, "0000012345"},
      {-0.5L, 4, 1, 0, 0x81, "0005"},
      {0.004L, 5, 2, 0, 0x02, "00000"},
      {0.005L, 5, 2, 0, 0x02, "00000"},  // the scaled 0.5 rounds to even
      {0.015L, 5, 2, 0, 0x02, "00002"},
      {0.006L, 5, 2, 0, 0x02, "00001"},
      {99.999L, 4, 2, kBcdFailure, 0x42, "0000"},
      {99.999L, 5, 2, 0, 0x02, "10000"},
      {1e25L, 30, 0, 0, 0x00, "000010000000000000000000000000"},
      {123456789.123456789L, 20, 9, 0, 0x09, "00123456789123456789"},
      {7, 1, 0, 0, 0x00, "7"},
      {12, 1, 0, kBcdFailure, 0x40, "0"},
      {0, 6, 8, 0, 0x06, "000000"},  // places are cut to the precision
      {std::numeric_limits<long double>::infinity(), 8, 2, kBcdFailure, 0x42, "00000000"},
      {std::numeric_limits<long double>::quiet_NaN(), 8, 2, kBcdFailure, 0x42, "00000000"},
  };
  for (const auto &c : cases) {
    PackedDecimal record;
    // The 0xEE fill exposes digit bytes the conversion leaves unwritten, in failing cases too,
    // where zeros are expected.
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(LongDoubleToBcd(&record, c.value, c.precision, c.places), c.result) << static_cast<double>(c.value);
    EXPECT_EQ(record.precision, c.precision);
    EXPECT_EQ(record.flags, c.flags) << static_cast<double>(c.value);
    EXPECT_EQ(Digits(record), c.digits) << static_cast<double>(c.value);
  }
}

TEST(PackedDecimal, PrecisionOneUsesTheHighNibbleOfOneByte) {
  PackedDecimal record;
  std::memset(&record, 0xEE, sizeof record);
  ASSERT_EQ(LongDoubleToBcd(&record, 7, 1, 0), 0);
  EXPECT_EQ(record.digits[0], 0x70);
  EXPECT_EQ(record.digits[1], 0xEE);  // nothing beyond the record's own byte
}

TEST(PackedDecimal, RoundTrips) {
  const long double values[] = {123.45L, -0.5L, 0.01L, -98765.4321L, 1e17L, 5e-10L};
  for (long double value : values) {
    PackedDecimal record;
    // With 10 places, 1e17 needs 28 digits, of which the last 10 are appended zeros, and 5e-10
    // becomes the single digit 5.
    ASSERT_EQ(LongDoubleToBcd(&record, value, 32, 10), 0);
    long double back = 0;
    ASSERT_EQ(BcdToLongDouble(&back, record), 0);
    // The tolerance is relative, about 1.2e-13 for 123.45, since 5e-10 and 1e17 could not share a
    // fixed one.
    EXPECT_NEAR(static_cast<double>(back), static_cast<double>(value), std::fabs(static_cast<double>(value)) * 1e-15);
  }
}

TEST(PackedDecimal, ReadsRecords) {
  struct {
    PackedDecimal record;
    long double value;
  } cases[] = {
      {Record(10, 0x02, "0000012345"), 123.45L},
      {Record(4, 0x81, "0005"), -0.5L},
      {Record(6, 0x80, "000000"), 0.0L},
      {Record(0, 0x00, ""), 0.0L},
      // Twenty significant digits: the twentieth counts as 0.
      {Record(20, 0x00, "12345678901234567899"), 12345678901234567890.0L},
  };
  for (const auto &c : cases) {
    // Starting at -1 makes an output that was never written fail the comparison.
    long double value = -1;
    EXPECT_EQ(BcdToLongDouble(&value, c.record), 0);
    EXPECT_EQ(value, c.value);
    // Negative zero compares equal to zero, so the zero record with the sign flag needs this
    // separate check.
    EXPECT_FALSE(std::signbit(value) && value == 0);
  }
}

TEST(PackedDecimal, RejectsInvalidRecords) {
  const PackedDecimal invalid[] = {
      Record(8, 0x40, "00000001"),     // marked not a number
      Record(65, 0x00, "1"),           // precision above 64
      Record(4, 0x05, "1234"),         // places above the precision
      Record(4, 0x00, "12:4"),         // a nibble that is not a digit
  };
  for (const PackedDecimal &record : invalid) {
    long double value = 0;
    EXPECT_EQ(BcdToLongDouble(&value, record), kBcdFailure);
    // The x87 layout: 64 mantissa bits, then 15 exponent bits and the sign.
    uint8_t bytes[10];
    // Comparing bytes pins the exact pattern, and needs a long double whose first ten bytes hold
    // the x87 format, lowest byte first.
    std::memcpy(bytes, &value, sizeof bytes);
    EXPECT_EQ(bytes[9], 0x3F);
    EXPECT_EQ(bytes[8], 0xFF);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0xFF);
  }
}

}  // namespace

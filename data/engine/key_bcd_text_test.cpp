// Packed-decimal keys: texts parsed into digits, exponent and sign, and the
// key's text and numbers read back.
#include "data/engine/key_bcd_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/number_text.h"

namespace {

// Parses a text into key bytes and decodes them with its own bit arithmetic, so that the parser is
// checked against the layout and not against the reader in the same source. The first test
// compares the decoded parts and the text read back; the second takes keys through the formatted,
// integer and long double conversions.
struct Key {
  uint8_t bytes[kKeyBcdSize];
  explicit Key(const std::string &text) { ParseKeyBcd(text, bytes); }
  int Exponent() const { return (bytes[0] | (bytes[1] & 3) << 8) - 308; }
  // Bits 10-14 of the word are bits 2-6 of the second byte: 0x91 gives 4.
  int DigitCount() const { return bytes[1] >> 2 & 0x1F; }
  bool Negative() const { return (bytes[1] & 0x80) != 0; }
  std::string Digits() const {
    std::string digits;
    for (int i = 0; i < DigitCount(); ++i) digits += static_cast<char>('0' + (i % 2 ? bytes[2 + i / 2] & 15 : bytes[2 + i / 2] >> 4));
    return digits;
  }
};

struct ParseCase {
  const char *text;
  const char *digits;
  int exponent;
  bool negative;
  const char *shown;
};

TEST(KeyBcd, TextsParseIntoDigitsExponentAndSignAndFormatBack) {
  const ParseCase cases[] = {
      {"-0012.50", "1250", 2, true, "-12.50"},
      {"1E25", "1", 26, false, ".1E+26"},
      {"0.001", "1", -2, false, ".1E-2"},
      {"", "", 0, false, "0"},
      {"   +0", "", 0, false, "0"},
      {"123456789012345678901", "12345678901234567890", 21, false, ".12345678901234567890E+21"},
      {"12345678901234567890", "12345678901234567890", 20, false, "12345678901234567890"},
      {"12345.678", "12345678", 5, false, "12345.678"},
      {".5", "5", 0, false, ".5"},
      {"  -7", "7", 1, true, "-7"},
      {"5E3", "5", 4, false, "5000"},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.text);
    const Key key(c.text);
    EXPECT_EQ(key.Digits(), c.digits);
    EXPECT_EQ(key.Exponent(), c.exponent);
    EXPECT_EQ(key.Negative(), c.negative);
    EXPECT_EQ(KeyBcdText(key.bytes), c.shown);
  }
  // Zero is the exponent word alone.
  const Key zero("");
  const uint8_t expected[kKeyBcdSize] = {0x34, 0x01};
  EXPECT_EQ(0, std::memcmp(zero.bytes, expected, kKeyBcdSize));
}

TEST(KeyBcd, NumbersComeBackFromKeys) {
  EXPECT_EQ(FormatKeyBcd(Key("-0012.50").bytes, 10, 1), "     -12.5");
  // Width 0 leaves the layout to the formatter, so this compares just the number of leading blanks
  // with that of the same value formatted directly.
  EXPECT_EQ(FormatKeyBcd(Key("1E25").bytes, 0, 0).find_first_not_of(' '), FormatNumber(1e25L, 0, 0).find_first_not_of(' '));

  const struct {
    const char *text;
    int32_t integer;
  } integers[] = {{"123.9", 123}, {"-45", -45}, {"0.5", 0}, {"5E3", 5000}, {"1E12", 0}, {"999999999", 999999999}};
  for (const auto &c : integers) EXPECT_EQ(KeyBcdToInt32(Key(c.text).bytes), c.integer) << c.text;

  // These values need at most 15 significant digits, so exact equality can be expected after the
  // trip through text.
  for (long double x : {12.5L, -0.001L, 1e100L, 0.0L, 123456789012345.0L}) {
    uint8_t key[kKeyBcdSize];
    LongDoubleToKeyBcd(x, key);
    EXPECT_EQ(KeyBcdToLongDouble(key), x);
  }
  uint8_t fromInt[kKeyBcdSize];
  // The smallest int32 has ten digits, for which KeyBcdToInt32 returns 0, so it is read back as a
  // long double.
  Int32ToKeyBcd(-2147483647 - 1, fromInt);
  EXPECT_EQ(KeyBcdToLongDouble(fromInt), -2147483648.0L);
  // Out of the exponent's range: stars.
  uint8_t broken[kKeyBcdSize] = {0xFF, 0x03, 0x10};
  // The word 0x03FF holds the field 1023 and no digits; the range check must come before the one
  // for zero digits, or this would read "0".
  EXPECT_EQ(KeyBcdText(broken), std::string(13, '*'));
}

}  // namespace

#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/math_error.h"
#include "foundation/runtime_settings.h"

namespace {

// Sets the settings record's fields for one test and puts them back.
class SettingsScope {
 public:
  SettingsScope() : saved_(GetRuntimeSettings()) {}
  ~SettingsScope() { GetRuntimeSettings() = saved_; }

 private:
  RuntimeSettings saved_;
};

struct NumberCase {
  long double value;
  int width;
  int decimals;
  const char *text;
  bool overflow;
};

TEST(NumberText, FormatsFixedExponentAndStars) {
  SettingsScope scope;
  GetRuntimeSettings().decimalPoint = '.';
  GetRuntimeSettings().decimals = 2;
  const NumberCase cases[] = {
      {3.14159L, 10, 2, "      3.14", false},
      {3.14159L, 0, 2, "         3.14", false},
      {123, 0, 0, "       123", false},
      {-123, 0, 0, "      -123", false},
      {0.5L, 10, 2, "      0.50", false},
      {-0.5L, 10, 2, "     -0.50", false},
      {0.01L, 0, 0, "         0", false},
      {0, 10, 2, "      0.00", false},
      {0, 0, 0, "         0", false},
      // Half up, carrying through nines and over the point into the
      // placeholder.
      {99.999L, 6, 2, "100.00", false},
      {1.5L, 3, 0, "  2", false},
      {0.005L, 6, 2, "  0.01", false},
      {-9.96L, 8, 1, "   -10.0", false},
      {0.4L, 3, 0, "  0", false},
      // A carry that needs one more integer digit than the field has room
      // for costs a decimal, or gives stars: the text never outgrows the
      // field.
      {99.999L, 5, 2, "100.0", false},
      {9.96L, 3, 1, " 10", false},
      {-9.96L, 4, 1, " -10", false},
      {0.96L, 2, 1, " 1", false},
      {99.5L, 2, 0, "**", true},
      {-99.5L, 3, 0, "***", true},
      // Integer digits that do not fit: stars; that fit only without some
      // decimals: fewer decimals, the point going with the last one.
      {1234567.891L, 5, 2, "*****", true},
      {12345.678L, 7, 3, "12345.7", false},
      {12345.678L, 5, 2, "12346", false},
      // No room for the "0" before the point, or for a sign's placeholder.
      {0.5L, 3, 2, ".50", false},
      {-0.5L, 4, 2, "-.50", false},
      // The exponent form: mantissa digits beyond the room are dropped.
      {1e25L, 12, 0, " .100000E+26", true},
      {1e25L, 0, 0, " .10000000000000E+26", true},
      {-2.5e-5L, 10, 2, "-.25000E-4", true},
      {1e150L, 12, 2, " .10000E+151", true},
      // Below 1E-10 a number is taken as zero.
      {1e-300L, 12, 2, "        0.00", false},
      {1e25L, 6, 0, "******", true},
      {12345678901.0L, 0, 0, "12345678901", false},
      {kMathErrorValue, 0, 0, "*************", true},
      {kMathErrorValue, 8, 2, "********", true},
      {std::numeric_limits<long double>::infinity(), 0, 0, "*************", true},
  };
  for (const NumberCase &c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.width, c.decimals), c.text)
        << static_cast<double>(c.value) << " width " << c.width << " decimals " << c.decimals;
    EXPECT_EQ(NumberTextOverflowed(), c.overflow) << static_cast<double>(c.value);
  }
}

TEST(NumberText, NegativeZeroShowsItsSignOnlyWithDecimalsOn) {
  SettingsScope scope;
  GetRuntimeSettings().decimals = 2;
  EXPECT_EQ(FormatNumber(-0.001L, 6, 2), " -0.00");
  EXPECT_EQ(FormatNumber(-0.4L, 3, 0), "  0");
  GetRuntimeSettings().decimals = 0;
  EXPECT_EQ(FormatNumber(-0.001L, 6, 2), "  0.00");
}

TEST(NumberText, UsesTheSettingsDecimalPoint) {
  SettingsScope scope;
  GetRuntimeSettings().decimalPoint = ',';
  EXPECT_EQ(FormatNumber(99.999L, 6, 2), "100,00");
  EXPECT_EQ(FormatNumberString("  -12,345", 8, 1), "   -12,3");
  EXPECT_EQ(FormatZero(6, 2), "  0,00");
}

TEST(NumberText, FormatsDecimalText) {
  SettingsScope scope;
  struct {
    const char *text;
    int width;
    int decimals;
    const char *expected;
  } cases[] = {
      {"123.45", 10, 2, "    123.45"},
      {"  -0012.5", 8, 0, "     -13"},
      {"0.0012", 8, 3, "   0.001"},
      {"0.0015", 8, 3, "   0.002"},
      {"", 6, 2, "  0.00"},
      {"-0", 4, 0, "   0"},
      // Digits beyond those of an 80-bit float stay exact.
      {"12345678901234567890123", 0, 0, " .12345678901234E+23"},
      {"99999999999999999999.5", 21, 0, "100000000000000000000"},
      {"7abc", 3, 0, "  7"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatNumberString(c.text, c.width, c.decimals), c.expected) << c.text;
}

TEST(NumberText, DigitStringHoldsNineteenRoundedDigits) {
  char digits[kFloatDigits + 1];
  int decpt;
  bool negative;
  FloatToDigitString(-123.45L, digits, &decpt, &negative);
  EXPECT_STREQ(digits, "1234500000000000000");
  EXPECT_EQ(decpt, 3);
  EXPECT_TRUE(negative);
  FloatToDigitString(2.0L / 3.0L, digits, &decpt, &negative);
  EXPECT_STREQ(digits, "6666666666666666667");
  EXPECT_EQ(decpt, 0);
  FloatToDigitString(0.0L, digits, &decpt, &negative);
  EXPECT_STREQ(digits, "0000000000000000000");
  EXPECT_EQ(decpt, 0);
  EXPECT_FALSE(negative);
}

// The digits of values from 0.5 to 2^63 are read off the binary mantissa;
// they are what the C library's formatter gives, ties and carries included.
TEST(NumberText, MantissaDigitsAreTheFormattersDigits) {
  const auto formatter = [](long double x, int &decpt) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", kFloatDigits - 1, std::fabs(x));
    decpt = std::atoi(text + kFloatDigits + 2) + 1;
    return std::string(1, text[0]) + std::string(text + 2, kFloatDigits - 1);
  };
  std::vector<long double> values = {
      0.5L, 0.75L, 1.0L, 42.25L, 996.25L, -123.45L, 0.1L + 0.5L, 2.0L / 3.0L + 1,
      1.0L - std::ldexp(1.0L, -64),                   // just below 1: nineteen nines
      std::ldexp(1.0L, 60) + 0.5L,                    // a tie at the twentieth digit, last digit even
      std::ldexp(1.0L, 60) + 1.5L,                    // a tie, last digit odd
      9999999999999999999.5L - 0.5L,                  // nineteen nines and a half: the carry
      std::ldexp(1.0L, 63) - 1,                       // the largest value taken
      std::ldexp(1.0L, 63), 0.4999L, 1e-30L, 1e30L};  // the formatter's own
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 20000; ++i)
    values.push_back(std::ldexp(static_cast<long double>(random() | (uint64_t{1} << 63)),
                                static_cast<int>(random() % 66) - 65));
  for (long double x : values) {
    char digits[kFloatDigits + 1];
    int decpt = 0;
    bool negative = false;
    FloatToDigitString(x, digits, &decpt, &negative);
    int expectedPoint = 0;
    ASSERT_EQ(std::string(digits), formatter(x, expectedPoint)) << static_cast<double>(x);
    ASSERT_EQ(decpt, expectedPoint) << static_cast<double>(x);
    ASSERT_EQ(negative, x < 0);
  }
}

// A table's number texts read to the same bits as the C library reads
// them: the quick plain-decimal reading included, at its limits and past
// them, and every rounding mode.
TEST(NumberText, DecimalTextReadsAsTheCLibraryReadsIt) {
  auto same = [](const char *text) {
    const long double ours = ReadDecimalText(text), theirs = std::strtold(text, nullptr);
    const bool equal = (ours == theirs && std::signbit(ours) == std::signbit(theirs)) ||
                       (std::isnan(ours) && std::isnan(theirs));
    return ::testing::AssertionResult(equal) << "\"" << text << "\": " << static_cast<double>(ours) << " against "
                                             << static_cast<double>(theirs);
  };
  const char *texts[] = {
      "   283.25", "-0.00", "  -0", "+7", "1.", ".5", "0.05", ".", "-", "", "      ", "  12  ", "1.5.", "1e3",
      "  -1.25E-2", "\t42", "inf", "nan", "0x1p3", "***", "12*", "0000000000000000000000012.5",
      "9999999999999999999",                     // 19 significant digits: the quick reading's most
      "18446744073709551615", "99999999999999999999",  // 20: the C library's
      "0.000000000000000000000000001",          // 27 decimals
      "0.0000000000000000000000000001",         // 28
      "1234567890.123456789", "0.1", "0.3", "2.675", "-922337203685477580.7",
  };
  for (const char *text : texts) EXPECT_TRUE(same(text));
  // Random decimals of every length around the limits, in each rounding
  // mode: any double rounding in the quick reading would show.
  std::mt19937_64 random(90);
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  for (int mode : modes) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (int i = 0; i < 5000; ++i) {
      std::string text(random() % 3, ' ');
      if (random() % 4 == 0) text += '-';
      const int whole = static_cast<int>(random() % 21), decimals = static_cast<int>(random() % 30);
      for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
      if (decimals > 0 || random() % 2) text += '.';
      for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
      ASSERT_TRUE(same(text.c_str())) << "rounding mode " << mode;
    }
  }
  std::fesetround(FE_TONEAREST);
}

TEST(NumberText, ZeroAndPaddedIntegers) {
  EXPECT_EQ(FormatZero(5, 0), "    0");
  EXPECT_EQ(FormatZero(2, 3), "0.000");
  EXPECT_EQ(FormatPaddedInt(42, 5, ' '), "   42");
  EXPECT_EQ(FormatPaddedInt(-5, 4, ' '), "  -5");
  EXPECT_EQ(FormatPaddedInt(7, 3, '0'), "007");
  EXPECT_EQ(FormatPaddedInt(123456, 3, ' '), "123456");
  EXPECT_EQ(FormatPaddedInt(std::numeric_limits<long>::min(), 0, ' '), "-9223372036854775808");
}

TEST(MathError, ErrorsGiveTheMathErrorValueOrZeroAndSetTheFlag) {
  struct {
    long double (*call)();
    long double expected;
    bool flagged;
  } cases[] = {
      {[] { volatile long double negative = -1; return std::sqrt(negative); }, kMathErrorValue, true},
      {[] { volatile long double zero = 0; return std::log(zero); }, kMathErrorValue, true},
      {[] { volatile long double big = 20000; return std::exp(big); }, kMathErrorValue, true},
      {[] { volatile long double small = -20000; return std::exp(small); }, 0.0L, true},
      {[] { volatile long double third = 1; return third / 3; }, 1.0L / 3, false},
  };
  for (const auto &c : cases) {
    SetMathErrorFlag(false);
    EXPECT_EQ(GuardedMath(c.call), c.expected);
    EXPECT_EQ(MathErrorFlag(), c.flagged);
  }
  SetMathErrorFlag(false);
}

}  // namespace

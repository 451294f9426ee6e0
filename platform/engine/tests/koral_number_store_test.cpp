// How numbers are stored in N and F fields: every width and decimal count a
// table may have, from doubles and from text, against the reference
// formatting numbers have always had in our tables (C printf's "%*.*f",
// right-aligned, a value that rounds to zero stored without its sign, a
// value wider than the field refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "platform/engine/include/corda/codes.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/language_driver.h"

namespace {

DbfField NumberField(int width, int decimals) {
  DbfField f;
  f.name = "AMOUNT";
  f.letter = 'N';
  f.length = uint8_t(width);
  f.decimals = uint8_t(decimals);
  f.offset = 1;
  return f;
}

// The reference: the field's bytes, or nothing when the value does not fit.
std::optional<std::string> Reference(int width, int decimals, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char text[512];
  int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  if (std::strtod(text, nullptr) == 0) n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, 0.0);
  if (n > width) return std::nullopt;
  return std::string(text, size_t(n));
}

// What the engine stores, or nothing when it refuses with kEngValueOutOfRange.
template <class Put>
std::optional<std::string> Stored(const DbfField &f, Put &&put) {
  std::string record(size_t(f.length) + 1, '#');
  try {
    put(reinterpret_cast<uint8_t *>(record.data()));
  } catch (const EngineError &error) {
    EXPECT_EQ(error.code, kEngValueOutOfRange);
    return std::nullopt;
  }
  EXPECT_EQ(record[0], '#') << "the bytes before the field are untouched";
  return record.substr(1);
}

std::optional<std::string> StoredDouble(int width, int decimals, double value) {
  DbfField f = NumberField(width, decimals);
  const LanguageDriver &driver = *LanguageDriver::Find("KR1252BIN");
  return Stored(f, [&](uint8_t *record) { PutLogical(f, record, driver, &value); });
}

std::optional<std::string> StoredText(int width, int decimals, const char *text) {
  DbfField f = NumberField(width, decimals);
  return Stored(f, [&](uint8_t *record) { PutPhysical(f, record, text); });
}

struct NumberCase {
  int width, decimals;
  double value;
  const char *stored;  // null: refused as too wide
};

TEST(KoralNumberStore, DoublesAsTheReferenceStoresThem) {
  const NumberCase cases[] = {
      {8, 2, 3.14159, "    3.14"},
      {8, 2, -3.14159, "   -3.14"},
      {5, 0, -1234, "-1234"},
      {4, 0, -1234, nullptr},  // the sign makes it too wide
      {20, 0, 1e19, "10000000000000000000"},
      {20, 18, 1.5, "1.500000000000000000"},
      {20, 18, 0.1, "0.100000000000000006"},  // the binary value, exactly
      {1, 0, 7, "7"},
      {1, 0, 9.5, nullptr},  // rounds to 10
      {3, 0, 0.5, "  0"},    // halves round to even on the exact binary value
      {3, 0, 1.5, "  2"},
      {3, 0, 2.5, "  2"},
      {6, 2, 2.675, "  2.67"},  // 2.67499999...
      {6, 2, 1.005, "  1.00"},
      {6, 2, 999.995, nullptr},  // 999.995000000000004... rounds up to 1000.00
      {6, 2, 99.995, "100.00"},  // carry into a new digit that still fits
      {4, 2, -0.001, "0.00"},    // rounds to zero: no sign
      {4, 2, -0.004, "0.00"},
      {5, 2, -0.005, "-0.01"},  // -0.00500000000000000010...
      {4, 2, -0.005, nullptr},
      {4, 2, -0.0, "0.00"},
      {4, 0, -0.4, "   0"},
      {10, 3, 2.0 / 3, "     0.667"},
      {12, 2, 5e-324, "        0.00"},
      {20, 2, -1e300, nullptr},
      {20, 0, DBL_MAX, nullptr},
      {20, 4, 9007199254740993.0, nullptr},
      {20, 2, 9007199254740993.0, " 9007199254740992.00"},
      {20, 0, -9223372036854775808.0, "-9223372036854775808"},
      {8, 2, INFINITY, nullptr},
      {8, 2, -INFINITY, nullptr},
      {8, 2, NAN, nullptr},
  };
  for (const NumberCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "N(" << c.width << "," << c.decimals << ") " << c.value);
    std::optional<std::string> reference = Reference(c.width, c.decimals, c.value);
    ASSERT_EQ(reference.has_value(), c.stored != nullptr);
    if (c.stored) {
      ASSERT_EQ(*reference, c.stored) << "the case's expectation";
    }
    EXPECT_EQ(StoredDouble(c.width, c.decimals, c.value), reference);
  }
}

// Every width and decimal count a Koral N field may have, with values of
// every magnitude, with two decimals' halves and with the values' own texts.
TEST(KoralNumberStore, EveryLayoutMatchesTheReference) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-12, 21);
  for (int width = 1; width <= 20; ++width) {
    for (int decimals = 0; decimals == 0 || decimals + 2 <= width; ++decimals) {
      SCOPED_TRACE(testing::Message() << "N(" << width << "," << decimals << ")");
      for (int i = 0; i < 300; ++i) {
        double value = mantissa(random) * std::pow(10.0, exponent(random));
        if (i % 3 == 1) value = std::round(value * 200) / 200;  // near a half of the second decimal
        if (i % 3 == 2) value = std::trunc(value);
        ASSERT_EQ(StoredDouble(width, decimals, value), Reference(width, decimals, value)) << value;
        // A text is read up to one character past the field's width, and
        // all of what is read must be the number.
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        std::string read(text, std::min(std::strlen(text), size_t(width) + 1));
        char *end = nullptr;
        double number = std::strtod(read.c_str(), &end);
        std::optional<std::string> reference;
        if (*end == '\0') reference = Reference(width, decimals, number);
        ASSERT_EQ(StoredText(width, decimals, text), reference) << text;
      }
    }
  }
}

struct TextCase {
  const char *text;
  const char *stored;  // null: refused
};

TEST(KoralNumberStore, TextsAreReadAsNumbersFirst) {
  const TextCase cases[] = {
      {"3.14159", "    3.14"},
      {"  -12.5  ", "  -12.50"},
      {"+5", "    5.00"},
      {"1e3", " 1000.00"},
      {".5", "    0.50"},
      {"5.", "    5.00"},
      {"-.004", "    0.00"},
      {"0x10", "   16.00"},  // what the C library reads as a number, hexadecimal too
      {"1,5", nullptr},
      {"12abc", nullptr},
      {"-", nullptr},
      {"inf", nullptr},
      {"nan", nullptr},
      {"123456.7", nullptr},
      {"", "        "},  // blank
      {"   ", "        "},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<std::string> stored = StoredText(8, 2, c.text);
    ASSERT_EQ(stored.has_value(), c.stored != nullptr);
    if (c.stored) {
      EXPECT_EQ(*stored, c.stored);
    }
  }
  EXPECT_EQ(StoredText(8, 2, nullptr), "        ");
}

// Plain decimal texts, the form callers mostly hand over, are laid out
// from their own digits when they fit in 15; the layout must be the one
// the reference makes from the double they read as, on both sides of that
// limit, with leading zeros, signed zeros and the digits a field can hold.
TEST(KoralNumberStore, PlainDecimalTextsMatchTheReference) {
  const char *texts[] = {"0", "-0", "-0.00", "007", "-007.50", "12.5", "-12.5", "5.", ".5", "-.5", "999999999999999",
                         "-99999999999999.9", "1234567890123.45", "12345678901234.5", "0.000000000000001",
                         "1234567890.1", "123456789012345.6", "9007199254740993", "0.1", "99999.99", "100000.00"};
  const int layouts[][2] = {{20, 0}, {20, 1}, {20, 2}, {20, 5}, {20, 15}, {18, 3}, {8, 2}, {6, 0}, {4, 2}, {1, 0}};
  for (auto [width, decimals] : layouts) {
    for (const char *text : texts) {
      if (std::strlen(text) > size_t(width) + 1) continue;  // only the first width + 1 characters are read
      SCOPED_TRACE(testing::Message() << "N(" << width << "," << decimals << ") " << text);
      EXPECT_EQ(StoredText(width, decimals, text), Reference(width, decimals, std::strtod(text, nullptr)));
    }
  }
  // Every text of up to 15 digits with every split between whole part and decimals.
  std::mt19937_64 random(5);
  for (int digits = 1; digits <= 16; ++digits) {
    for (int point = 0; point <= digits; ++point) {
      for (int i = 0; i < 40; ++i) {
        std::string text = i % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
          if (d == point && point < digits) text += '.';
          text += char('0' + random() % 10);
        }
        int decimals = digits - point + int(random() % 3);
        SCOPED_TRACE(testing::Message() << "N(20," << decimals << ") " << text);
        EXPECT_EQ(StoredText(20, decimals, text.c_str()), Reference(20, decimals, std::strtod(text.c_str(), nullptr)));
      }
    }
  }
}

}  // namespace

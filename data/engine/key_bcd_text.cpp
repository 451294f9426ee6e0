// Packed-decimal keys from numbers and number texts, and back.
#include "data/engine/key_bcd_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/number_text.h"

namespace {

// Converts numbers between text, long double, int32 and the packed key form, with text as the
// common ground. ParseKeyBcd is the writer: the integer and long double conversions print their
// value and hand it the text. KeyBcdText is the reader behind FormatKeyBcd and KeyBcdToLongDouble,
// while KeyBcdToInt32 takes its digits straight from the key. Input without digits, or with an
// exponent the field can't hold, ends as the zero key.
constexpr int kExponentBias = 308;
constexpr int kMaxExponentField = 616;
constexpr size_t kMaxDigits = 20;
constexpr int kSignificantDigits = 15;

struct KeyParts {
  int exponent;  // the stored field: exponent + 308
  int digits;
  bool negative;
};

// The bytes 36 91 make the word 0x9136: field 310 (exponent 2), four digits, negative. With 12 50
// after them the key is -12.50.
KeyParts PartsOf(const uint8_t *key) {
  const unsigned word = key[0] | static_cast<unsigned>(key[1]) << 8;
  return {static_cast<int>(word & 0x3FF), static_cast<int>(word >> 10 & 0x1F), (word & 0x8000) != 0};
}

int DigitAt(const uint8_t *key, int i) { return i % 2 ? key[2 + i / 2] & 0x0F : key[2 + i / 2] >> 4; }

void StoreZero(uint8_t *key) {
  std::memset(key, 0, kKeyBcdSize);
  key[0] = kExponentBias & 0xFF;
  key[1] = kExponentBias >> 8;
}

}  // namespace

void ParseKeyBcd(const std::string &text, uint8_t *key) {
  // Zero goes in first because the early returns below leave it as the answer, and because the
  // digits are ORed into cleared bytes. "-0" returns before a sign is written, so its key equals
  // that of "0".
  StoreZero(key);
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return;
  bool negative = false;
  if (text[at] == '-') {
    negative = true;
    ++at;
  } else if (text[at] == '+') {
    ++at;
  }
  while (at < text.size() && text[at] == '0') ++at;
  const std::string rest = text.substr(at);
  if (rest.empty()) return;
  const size_t e = rest.find_first_of("Ee");
  std::string mantissa = e == std::string::npos ? rest : rest.substr(0, e);
  long exponent = e == std::string::npos ? 0 : std::strtol(rest.c_str() + e + 1, nullptr, 10);
  const size_t point = mantissa.find('.');
  if (point == std::string::npos) exponent += static_cast<long>(mantissa.size());
  std::string kept = mantissa.substr(0, kMaxDigits);
  if (point != std::string::npos) {
    exponent += static_cast<long>(point);
    // The test keeps kMaxDigits - point from wrapping below zero. A point beyond the first 20
    // characters isn't in kept and needs no removal.
    if (point < kept.size()) kept = mantissa.substr(0, point) + mantissa.substr(point + 1, kMaxDigits - point);
  }
  size_t first = 0;
  // Zeros after the point lower the exponent: "0.001" arrives as ".001" with exponent 0, drops two
  // zeros and ends as digit 1 with exponent -2.
  while (first < kept.size() && kept[first] == '0') {
    --exponent;
    ++first;
  }
  std::string digits;
  for (size_t i = first; i < kept.size() && digits.size() < kMaxDigits; ++i) {
    if (kept[i] < '0' || kept[i] > '9') break;
    digits += kept[i];
  }
  // Trailing zeros of the kept digits are digits like any other: -0012.50
  // keeps 1250, as the index compares keys by value.
  if (digits.empty()) return;
  const long field = exponent + kExponentBias;
  if (field <= 0 || field > 1023) return;
  const unsigned word = static_cast<unsigned>(field) | static_cast<unsigned>(digits.size()) << 10 | (negative ? 0x8000u : 0u);
  key[0] = static_cast<uint8_t>(word & 0xFF);
  key[1] = static_cast<uint8_t>(word >> 8);
  for (size_t i = 0; i < digits.size(); ++i) {
    const uint8_t digit = static_cast<uint8_t>(digits[i] - '0');
    key[2 + i / 2] |= i % 2 ? digit : static_cast<uint8_t>(digit << 4);
  }
}

std::string KeyBcdText(const uint8_t *key) {
  const KeyParts parts = PartsOf(key);
  if (parts.exponent <= 0 || parts.exponent > kMaxExponentField) return std::string(13, '*');
  if (parts.digits == 0) return "0";
  const int e = parts.exponent - kExponentBias;
  std::string digits;
  for (int i = 0; i < parts.digits; ++i) digits += static_cast<char>('0' + DigitAt(key, i));
  std::string text = parts.negative ? "-" : "";
  if (e < 0 || e > 20) return text + "." + digits + "E" + (e >= 0 ? "+" : "") + std::to_string(e);
  // Digits 1250 with exponent 2 split into 12.50; exponent 0 puts the point in front, as in .5.
  if (e < parts.digits) return text + digits.substr(0, static_cast<size_t>(e)) + "." + digits.substr(static_cast<size_t>(e));
  return text + digits + std::string(static_cast<size_t>(e - parts.digits), '0');
}

std::string FormatKeyBcd(const uint8_t *key, int width, int decimals) {
  const std::string text = KeyBcdText(key);
  // The number formatter reads plain decimal text only; the exponent form
  // goes through its value.
  if (text.find('E') != std::string::npos) return FormatNumber(std::strtold(text.c_str(), nullptr), width, decimals);
  return FormatNumberString(text.c_str(), width, decimals);
}

long double KeyBcdToLongDouble(const uint8_t *key) {
  // The decimal point of number display may not be "."; the key's own text
  // always has one.
  return std::strtold(KeyBcdText(key).c_str(), nullptr);
}

int32_t KeyBcdToInt32(const uint8_t *key) {
  const KeyParts parts = PartsOf(key);
  const int e = parts.exponent - kExponentBias;
  if (e < 0 || e >= 10) return 0;
  int64_t value = 0;
  // Places past the stored digits count as 0, so digit 5 with exponent 4 gives 5000. Digits past
  // the exponent are dropped: 123.9 gives 123. At most nine digits pass the check above, which
  // fits an int32.
  for (int i = 0; i < e; ++i) value = value * 10 + (i < parts.digits ? DigitAt(key, i) : 0);
  return static_cast<int32_t>(parts.negative ? -value : value);
}

void Int32ToKeyBcd(int32_t value, uint8_t *key) { ParseKeyBcd(std::to_string(value), key); }

void LongDoubleToKeyBcd(long double value, uint8_t *key) {
  if (!std::isfinite(static_cast<double>(value))) return StoreZero(key);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", kSignificantDigits, value);
  ParseKeyBcd(text, key);
}

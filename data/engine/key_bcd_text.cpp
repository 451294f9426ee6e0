// Packed-decimal keys from numbers and number texts.
#include "data/engine/key_bcd_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kExponentBias = 308;
constexpr int kSignificantDigits = 15;

}  // namespace

void MakeKeyBcd(long double value, uint8_t *key) {
  std::memset(key, 0, kKeyBcdSize);
  key[0] = kExponentBias & 0xFF;
  key[1] = kExponentBias >> 8;
  if (value == 0 || !std::isfinite(static_cast<double>(value))) return;
  // "d.dddde+x": the digits and the exponent of the form 0.ddd x 10^(x+1).
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, value < 0 ? -value : value);
  std::string digits;
  for (const char *c = text; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits += *c;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  if (digits.empty() || exponent + kExponentBias <= 0 || exponent + kExponentBias > 1023) return;
  const unsigned word =
      static_cast<unsigned>(exponent + kExponentBias) | static_cast<unsigned>(digits.size()) << 10 | (value < 0 ? 0x8000u : 0u);
  key[0] = static_cast<uint8_t>(word & 0xFF);
  key[1] = static_cast<uint8_t>(word >> 8);
  for (size_t i = 0; i < digits.size(); ++i) {
    const uint8_t digit = static_cast<uint8_t>(digits[i] - '0');
    key[2 + i / 2] |= i % 2 ? digit : static_cast<uint8_t>(digit << 4);
  }
}

void ParseKeyBcdText(const std::string &text, uint8_t *key) {
  const size_t start = text.find_first_not_of(' ');
  MakeKeyBcd(start == std::string::npos ? 0 : std::strtold(text.c_str() + start, nullptr), key);
}

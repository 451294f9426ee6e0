// Parsing, comparing and showing packed-decimal keys. Parsing keeps the
// digits exactly as the text has them (no binary floating point between
// a field's text and its key), so two equal field values give equal keys.
#include "platform/engine/src/koral/key_bcd.h"

#include <cstring>

namespace {

constexpr int kExponentBias = 308;
constexpr size_t kMaxDigits = 20;

struct Parts {
  bool negative = false;
  int exponent = 0;
  size_t digits = 0;
};

Parts Split(const uint8_t *key) {
  unsigned word = unsigned(key[0]) | unsigned(key[1]) << 8;
  return {(word & 0x8000) != 0, int(word & 0x3FF) - kExponentBias, (word >> 10) & 0x1F};
}

unsigned Digit(const uint8_t *key, size_t i) { return i % 2 ? key[2 + i / 2] & 0x0F : key[2 + i / 2] >> 4; }

bool IsZero(const uint8_t *key) {
  for (size_t i = 2; i < kKeyBcdLength; ++i)
    if (key[i]) return false;
  return true;
}

// -1 negative, 0 zero, 1 positive.
int SignClass(const uint8_t *key) {
  if (Split(key).digits == 0 || IsZero(key)) return 0;
  return Split(key).negative ? -1 : 1;
}

}  // namespace

void ParseKeyBcd(std::string_view text, uint8_t *key) {
  std::memset(key, 0, kKeyBcdLength);
  key[0] = uint8_t(kExponentBias & 0xFF), key[1] = uint8_t(kExponentBias >> 8);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  while (i < text.size() && text[i] == '0') ++i;
  std::string_view rest = text.substr(i);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  size_t e = rest.find_first_of("Ee");
  std::string_view mantissa = rest.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = rest.substr(e + 1);
    bool minus = !x.empty() && x[0] == '-';
    if (!x.empty() && (x[0] == '-' || x[0] == '+')) x.remove_prefix(1);
    for (char ch : x) {
      if (ch < '0' || ch > '9' || exponent > 10000) break;
      exponent = exponent * 10 + (ch - '0');
    }
    if (minus) exponent = -exponent;
  }
  // Digits before the point place it; leading zeros after it lower the exponent.
  size_t point = mantissa.find('.');
  std::string digits;
  long before = 0;
  for (size_t k = 0; k < mantissa.size(); ++k) {
    char ch = mantissa[k];
    if (ch == '.') continue;
    if (ch < '0' || ch > '9') break;
    if (point == std::string_view::npos || k < point) ++before;
    digits.push_back(ch);
  }
  exponent += before;
  size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead, --exponent;
  digits.erase(0, lead);
  if (digits.size() > kMaxDigits) digits.resize(kMaxDigits);
  if (digits.empty() || exponent + kExponentBias <= 0 || exponent + kExponentBias > 1023) return;
  unsigned word = unsigned(exponent + kExponentBias) | unsigned(digits.size()) << 10 | (negative ? 0x8000u : 0u);
  key[0] = uint8_t(word), key[1] = uint8_t(word >> 8);
  for (size_t k = 0; k < digits.size(); ++k)
    key[2 + k / 2] |= uint8_t((digits[k] - '0') << (k % 2 ? 0 : 4));
}

int CompareKeyBcd(const uint8_t *a, const uint8_t *b) {
  int ca = SignClass(a), cb = SignClass(b);
  if (ca != cb) return ca < cb ? -1 : 1;
  if (ca == 0) return 0;
  int r = Split(a).exponent - Split(b).exponent;
  if (r == 0) r = std::memcmp(a + 2, b + 2, kKeyBcdLength - 2);
  r = r < 0 ? -1 : r > 0 ? 1 : 0;
  return ca < 0 ? -r : r;
}

void NormaliseKeyBcd(const uint8_t *key, uint8_t *out) {
  std::memset(out, 0, kKeyBcdNormalisedLength);
  int sign = SignClass(key);
  out[0] = uint8_t(sign + 1);
  if (sign == 0) return;
  unsigned exponent = unsigned(Split(key).exponent + kExponentBias);
  out[1] = uint8_t(exponent >> 8), out[2] = uint8_t(exponent);
  std::memcpy(out + 3, key + 2, kKeyBcdLength - 2);
  if (sign < 0)
    for (size_t i = 1; i < kKeyBcdNormalisedLength; ++i) out[i] = uint8_t(~out[i]);
}

bool ValidKeyBcd(const uint8_t *key) {
  Parts p = Split(key);
  if (p.digits > kMaxDigits) return false;
  if (p.exponent + kExponentBias == 0 && p.digits) return false;
  for (size_t i = 0; i < kMaxDigits; ++i)
    if (Digit(key, i) > 9 || (i >= p.digits && Digit(key, i) != 0)) return false;
  return true;
}

std::string KeyBcdText(const uint8_t *key) {
  if (SignClass(key) == 0) return "0";
  Parts p = Split(key);
  std::string digits;
  for (size_t i = 0; i < p.digits; ++i) digits.push_back(char('0' + Digit(key, i)));
  std::string text = p.negative ? "-" : "";
  if (p.exponent <= 0) return text + "0." + std::string(size_t(-p.exponent), '0') + digits;
  if (size_t(p.exponent) >= digits.size()) return text + digits + std::string(size_t(p.exponent) - digits.size(), '0');
  return text + digits.substr(0, size_t(p.exponent)) + "." + digits.substr(size_t(p.exponent));
}

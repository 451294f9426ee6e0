// The record encodings of Paradox fields (see px_values.h).
#include "platform/engine/src/paradox/px_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/language_driver.h"

namespace {

uint64_t GetBig(const uint8_t *p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

void PutBig(uint8_t *p, size_t n, uint64_t v) {
  for (size_t i = n; i-- > 0; v >>= 8) p[i] = uint8_t(v);
}

[[noreturn]] void OutOfRange(const PxField &f) {
  FailWith(kEngValueOutOfRange, kContextField, f.name, "The value does not fit field " + f.name + ".");
}

void RequireType(const PxField &f, std::initializer_list<uint8_t> types) {
  for (uint8_t t : types)
    if (f.type == t) return;
  FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " holds another type of value.");
}

}  // namespace

bool PxIsBlank(const PxField &f, const uint8_t *record) {
  const uint8_t *p = record + f.offset;
  for (uint16_t i = 0; i < f.length; ++i)
    if (p[i]) return false;
  return true;
}

void PxPutBlank(const PxField &f, uint8_t *record) { std::memset(record + f.offset, 0, f.length); }

int64_t PxGetInteger(const PxField &f, const uint8_t *record) {
  RequireType(f, {kPxShort, kPxLong, kPxAutoIncrement, kPxDate, kPxTime});
  size_t bits = f.length * 8;
  uint64_t raw = GetBig(record + f.offset, f.length) ^ (uint64_t(1) << (bits - 1));
  // Sign-extend the field's width.
  int64_t value = int64_t(raw << (64 - bits)) >> (64 - bits);
  return value;
}

void PxPutInteger(const PxField &f, uint8_t *record, int64_t value) {
  RequireType(f, {kPxShort, kPxLong, kPxAutoIncrement, kPxDate, kPxTime});
  size_t bits = f.length * 8;
  int64_t lowest = -(int64_t(1) << (bits - 1));
  if (value <= lowest || value > -lowest - 1) OutOfRange(f);  // the lowest value is blank
  uint64_t raw = (uint64_t(value) & ((bits == 64 ? 0 : uint64_t(1) << bits) - 1)) ^ (uint64_t(1) << (bits - 1));
  PutBig(record + f.offset, f.length, raw);
}

double PxGetDouble(const PxField &f, const uint8_t *record) {
  RequireType(f, {kPxNumber, kPxCurrency, kPxTimestamp});
  uint64_t raw = GetBig(record + f.offset, 8);
  raw = raw & 0x8000000000000000ull ? raw ^ 0x8000000000000000ull : ~raw;
  double value;
  std::memcpy(&value, &raw, 8);
  return value;
}

void PxPutDouble(const PxField &f, uint8_t *record, double value) {
  RequireType(f, {kPxNumber, kPxCurrency, kPxTimestamp});
  if (!std::isfinite(value)) OutOfRange(f);
  if (value == 0) value = 0;  // -0 stores as 0
  uint64_t raw;
  std::memcpy(&raw, &value, 8);
  raw = raw & 0x8000000000000000ull ? ~raw : raw ^ 0x8000000000000000ull;
  PutBig(record + f.offset, 8, raw);
}

bool PxGetLogical(const PxField &f, const uint8_t *record) {
  RequireType(f, {kPxLogical});
  return record[f.offset] == 0x81;
}

void PxPutLogical(const PxField &f, uint8_t *record, bool value) {
  RequireType(f, {kPxLogical});
  record[f.offset] = value ? 0x81 : 0x80;
}

// Byte 0: 0x80 for positive values, 0x40 always, and the digits after the
// point; then 32 digits, one per nibble, every nibble inverted when negative.
std::string PxGetBcd(const PxField &f, const uint8_t *record) {
  RequireType(f, {kPxBcd});
  const uint8_t *p = record + f.offset;
  bool negative = !(p[0] & 0x80);
  unsigned scale = p[0] & 0x3F;
  if (scale > 32) scale = f.size;
  std::string digits;
  for (int i = 0; i < 32; ++i) {
    uint8_t nibble = i % 2 ? p[1 + i / 2] & 0x0F : p[1 + i / 2] >> 4;
    if (negative) nibble = uint8_t(0x0F - nibble);
    digits += char('0' + (nibble > 9 ? 9 : nibble));
  }
  std::string whole = digits.substr(0, 32 - scale), fraction = digits.substr(32 - scale);
  size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  std::string text = whole + (scale ? "." + fraction : "");
  bool zero = text.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + text : text;
}

void PxPutBcd(const PxField &f, uint8_t *record, const std::string &text) {
  RequireType(f, {kPxBcd});
  std::string s = text;
  bool negative = !s.empty() && s[0] == '-';
  if (negative || (!s.empty() && s[0] == '+')) s.erase(0, 1);
  size_t point = s.find('.');
  std::string whole = s.substr(0, point), fraction = point == std::string::npos ? "" : s.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.find_first_not_of("0123456789") != std::string::npos)
    FailWith(kEngValueOutOfRange, kContextField, f.name, "Not a decimal number: " + text + ".");
  unsigned scale = f.size;
  if (fraction.size() > scale) fraction.resize(scale);  // digits beyond the field's are dropped
  fraction.append(scale - fraction.size(), '0');
  size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "" : whole.substr(first);
  if (whole.size() + scale > 32) OutOfRange(f);
  std::string digits = std::string(32 - scale - whole.size(), '0') + whole + fraction;
  if (digits.find_first_not_of('0') == std::string::npos) negative = false;
  uint8_t *p = record + f.offset;
  p[0] = uint8_t((negative ? 0x40 : 0xC0) | scale);
  for (int i = 0; i < 16; ++i) {
    uint8_t hi = uint8_t(digits[2 * i] - '0'), lo = uint8_t(digits[2 * i + 1] - '0');
    if (negative) hi = uint8_t(0x0F - hi), lo = uint8_t(0x0F - lo);
    p[1 + i] = uint8_t(hi << 4 | lo);
  }
}

std::string PxGetText(const PxField &f, const uint8_t *record) {
  RequireType(f, {kPxAlpha, kPxBytes});
  const char *p = reinterpret_cast<const char *>(record + f.offset);
  return std::string(p, f.type == kPxAlpha ? strnlen(p, f.length) : f.length);
}

void PxPutText(const PxField &f, uint8_t *record, const std::string &value) {
  RequireType(f, {kPxAlpha, kPxBytes});
  if (value.size() > f.length) OutOfRange(f);
  std::memset(record + f.offset, 0, f.length);
  std::memcpy(record + f.offset, value.data(), value.size());
}

PxBlobRef PxGetBlobRef(const PxField &f, const uint8_t *record) {
  const uint8_t *p = record + f.offset + f.Leader();
  PxBlobRef r;
  r.offset = uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  r.length = uint32_t(p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24);
  r.modification = uint16_t(p[8] | p[9] << 8);
  return r;
}

void PxPutBlobRef(const PxField &f, uint8_t *record, const PxBlobRef &r) {
  uint8_t *p = record + f.offset + f.Leader();
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(r.offset >> (8 * i)), p[4 + i] = uint8_t(r.length >> (8 * i));
  p[8] = uint8_t(r.modification), p[9] = uint8_t(r.modification >> 8);
}

int PxCompareKeys(const PxHeader &h, const LanguageDriver &driver, const uint8_t *a, const uint8_t *b, size_t fields,
                  uint16_t lastLength) {
  fields = std::min<size_t>(fields, h.keyFields);
  for (size_t i = 0; i < fields; ++i) {
    const PxField &f = h.fields[i];
    const size_t length = i + 1 == fields && lastLength ? std::min<size_t>(lastLength, f.length) : f.length;
    int c = f.type == kPxAlpha ? driver.Compare(a + f.offset, b + f.offset, length)
                               : std::memcmp(a + f.offset, b + f.offset, length);
    if (i < h.indexedFields && (h.indexFlags & kPxIndexDescending)) c = -c;  // the primary key after them stays ascending
    if (c) return c < 0 ? -1 : 1;
  }
  return 0;
}

// Conversions between Koral field bytes and the values callers pass.
#include "platform/engine/src/koral/field_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/language_driver.h"

namespace {

std::string_view FieldCodecTrimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

std::string_view FieldCodecTrimmed(const uint8_t *p, size_t n) { return FieldCodecTrimmed({reinterpret_cast<const char *>(p), n}); }

[[noreturn]] void OutOfRange(const DbfField &f) {
  FailWith(kEngValueOutOfRange, kContextField, f.name, "The value does not fit field " + f.name + ".");
}

// The number's text right-aligned in the field; too wide is refused.
void StoreText(const DbfField &f, uint8_t *out, const char *first, const char *end) {
  auto n = size_t(end - first);
  if (n > f.length) OutOfRange(f);
  std::memset(out, ' ', f.length - n);
  std::memcpy(out + (f.length - n), first, n);
}

void StoreNumber(const DbfField &f, uint8_t *out, double value) {
  if (!std::isfinite(value)) OutOfRange(f);
  // Fixed notation rounded on the exact binary value, as C's "%.*f" writes
  // it in the C locale; a buffer too small means too wide for any field.
  char text[64];
  auto [end, failed] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, int(f.decimals));
  if (failed != std::errc()) OutOfRange(f);
  char *first = text;
  // A negative value that rounds to zero is stored as zero.
  if (*first == '-' && std::all_of(first + 1, end, [](char c) { return c == '0' || c == '.'; })) ++first;
  StoreText(f, out, first, end);
}

// A plain decimal text ([-]digits[.digits]) with no more decimals than the
// field keeps and at most 15 digits once laid out in it is stored from its
// own digits: the double it reads as lies nearer to it than half a unit of
// the field's last decimal (15 digits survive a trip through a double), so
// "%.*f" of that double writes the same digits. False for any other text,
// which goes the long way through the double.
bool StorePlainDecimal(const DbfField &f, uint8_t *out, std::string_view t) {
  auto digits = [&](size_t i) {
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i;
  };
  const bool negative = !t.empty() && t[0] == '-';
  size_t whole = negative ? 1 : 0, wholeEnd = digits(whole), fraction = wholeEnd, fractionEnd = wholeEnd;
  if (wholeEnd < t.size() && t[wholeEnd] == '.') fractionEnd = digits(fraction = wholeEnd + 1);
  if (fractionEnd != t.size() || (wholeEnd == whole && fractionEnd == fraction)) return false;
  if (fractionEnd - fraction > f.decimals) return false;
  while (whole < wholeEnd && t[whole] == '0') ++whole;
  if (wholeEnd - whole + f.decimals > 15) return false;
  char text[40], *end = text;
  bool zero = whole == wholeEnd && std::all_of(t.begin() + long(fraction), t.begin() + long(fractionEnd),
                                               [](char c) { return c == '0'; });
  if (negative && !zero) *end++ = '-';  // a zero is stored without its sign
  if (whole == wholeEnd) *end++ = '0';
  end = std::copy(t.begin() + long(whole), t.begin() + long(wholeEnd), end);
  if (f.decimals) {
    *end++ = '.';
    end = std::copy(t.begin() + long(fraction), t.begin() + long(fractionEnd), end);
    end = std::fill_n(end, f.decimals - (fractionEnd - fraction), '0');
  }
  StoreText(f, out, text, end);
  return true;
}

// A number's text as a double; false when it is not one. The C library's
// reading (which also takes a leading '+' and hexadecimal forms) is the
// rule; from_chars reads the common decimal forms the same way, faster.
bool ParseNumber(std::string_view text, double &value) {
  if (text.empty()) return false;
  auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failed == std::errc() && end == text.data() + text.size()) return true;
  std::string copy(text);
  char *stop = nullptr;
  value = std::strtod(copy.c_str(), &stop);
  return stop && *stop == '\0';
}

void StoreDate(const DbfField &f, uint8_t *out, int32_t date) {
  int month, day, year;
  if (!DecodeDate(date, month, day, year) || year < 0) OutOfRange(f);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  std::memcpy(out, text, 8);
}

bool ParseDate(const uint8_t *p, int32_t &date) {
  for (int i = 0; i < 8; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  auto num = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[at + i] - '0');
    return v;
  };
  return EncodeDate(num(4, 2), num(6, 2), num(0, 4), date);
}

int LogicalByte(uint8_t c) {  // 1 true, 0 false, -1 blank, -2 not a logical
  switch (c) {
    case 'T': case 't': case 'Y': case 'y': return 1;
    case 'F': case 'f': case 'N': case 'n': return 0;
    case '?': case ' ': return -1;
  }
  return -2;
}

}  // namespace

uint16_t LogicalType(const DbfField &f) {
  switch (f.PhysicalType()) {
    case kKoralNumeric:
    case kKoralFloat: return kLogicalFloat;
    case kKoralDate: return kLogicalDate;
    case kKoralLogical: return kLogicalBool;
    case kKoralMemo:
    case kKoralOle:
    case kKoralBinary: return kLogicalBlob;
    case kKoralLockInfo: return kLogicalLockInfo;
  }
  return kLogicalString;
}

uint16_t LogicalSubtypeOf(const DbfField &f) {
  switch (f.letter) {
    case 'M': return kSubtypeMemo;
    case 'G': return kSubtypeOle;
    case 'B': return kSubtypeGraphic;
    case 'N':
    case 'F': return kSubtypeFixedDecimals;
  }
  return 0;
}

uint16_t LogicalLength(const DbfField &f) {
  switch (LogicalType(f)) {
    case kLogicalFloat: return sizeof(double);
    case kLogicalDate: return sizeof(int32_t);
    case kLogicalBool: return sizeof(uint16_t);
    case kLogicalString: return uint16_t(f.length + 1);
  }
  return f.length;
}

bool FieldBlank(const DbfField &f, const uint8_t *record) {
  const uint8_t *p = record + f.offset;
  if (f.letter == 'L') return LogicalByte(p[0]) < 0;
  for (size_t i = 0; i < f.length; ++i)
    if (p[i] != ' ' && !(f.IsBlob() && p[i] == 0)) return false;
  return true;
}

void GetPhysical(const DbfField &f, const uint8_t *record, void *dest) {
  if (!dest) return;
  auto *out = static_cast<uint8_t *>(dest);
  std::memcpy(out, record + f.offset, f.length);
  out[f.length] = 0;
}

void GetLogical(const DbfField &f, const uint8_t *record, const LanguageDriver &driver, void *dest) {
  if (!dest) return;
  const uint8_t *p = record + f.offset;
  bool blank = FieldBlank(f, record);
  switch (LogicalType(f)) {
    case kLogicalString: {
      size_t n = f.length;
      while (n > 0 && p[n - 1] == ' ') --n;
      auto *out = static_cast<uint8_t *>(dest);
      Translate(driver.ToAnsi(), out, p, n);
      out[n] = 0;
      return;
    }
    case kLogicalFloat: {
      double v = 0;
      if (!blank && !ParseNumber(FieldCodecTrimmed(p, f.length), v)) v = 0;  // overflow stars and the like read as 0
      std::memcpy(dest, &v, sizeof v);
      return;
    }
    case kLogicalDate: {
      int32_t date = 0;
      if (!blank && !ParseDate(p, date))
        FailWith(kEngInvalidDate, kContextField, f.name, "Field " + f.name + " holds no valid date.");
      std::memcpy(dest, &date, sizeof date);
      return;
    }
    case kLogicalBool: {
      uint16_t v = LogicalByte(p[0]) == 1;
      std::memcpy(dest, &v, sizeof v);
      return;
    }
  }
  std::memcpy(dest, p, f.length);  // BLOB pointers and the lock field stay as they are
}

void PutPhysical(const DbfField &f, uint8_t *record, const void *source) {
  uint8_t *out = record + f.offset;
  if (!source) {
    std::memset(out, ' ', f.length);
    return;
  }
  const char *text = static_cast<const char *>(source);
  std::string_view value(text, strnlen(text, f.length + 1));
  switch (f.letter) {
    case 'N':
    case 'F': {
      std::string_view t = FieldCodecTrimmed(value);
      double v = 0;
      if (t.empty()) return PutPhysical(f, record, nullptr);
      if (StorePlainDecimal(f, out, t)) return;
      if (!ParseNumber(t, v)) OutOfRange(f);
      return StoreNumber(f, out, v);
    }
    case 'D': {
      int32_t date = 0;
      if (FieldCodecTrimmed(value).empty()) return PutPhysical(f, record, nullptr);
      if (value.size() != 8 || !ParseDate(reinterpret_cast<const uint8_t *>(value.data()), date)) OutOfRange(f);
      std::memcpy(out, value.data(), 8);
      return;
    }
    case 'L':
      if (value.size() != 1 || LogicalByte(uint8_t(value[0])) == -2) OutOfRange(f);
      out[0] = uint8_t(value[0]);
      return;
  }
  size_t n = std::min<size_t>(value.size(), f.length);
  std::memcpy(out, value.data(), n);
  std::memset(out + n, ' ', f.length - n);
}

void PutLogical(const DbfField &f, uint8_t *record, const LanguageDriver &driver, const void *source) {
  uint8_t *out = record + f.offset;
  if (!source) return PutPhysical(f, record, nullptr);
  switch (LogicalType(f)) {
    case kLogicalString: {
      const auto *text = static_cast<const uint8_t *>(source);
      size_t n = strnlen(reinterpret_cast<const char *>(text), f.length);
      std::memset(out, ' ', f.length);
      Translate(driver.FromAnsi(), out, text, n);
      return;
    }
    case kLogicalFloat: {
      double v;
      std::memcpy(&v, source, sizeof v);
      return StoreNumber(f, out, v);
    }
    case kLogicalDate: {
      int32_t date;
      std::memcpy(&date, source, sizeof date);
      return StoreDate(f, out, date);
    }
    case kLogicalBool: {
      uint16_t v;
      std::memcpy(&v, source, sizeof v);
      out[0] = v ? 'T' : 'F';
      return;
    }
  }
  std::memcpy(out, source, f.length);
}

uint32_t MemoPointer(const DbfField &f, const uint8_t *record) {
  std::string_view t = FieldCodecTrimmed(record + f.offset, f.length);
  uint64_t block = 0;
  auto damaged = [&] {
    FailWith(kEngNotATableOfDriver, kContextField, f.name, "The memo pointer of field " + f.name + " is damaged.");
  };
  for (char c : t) {
    if (c == '\0') break;
    if (c < '0' || c > '9' || block > UINT32_MAX / 10) damaged();
    block = block * 10 + uint64_t(c - '0');
  }
  if (block > UINT32_MAX) damaged();
  return uint32_t(block);
}

void SetMemoPointer(const DbfField &f, uint8_t *record, uint32_t block) {
  uint8_t *out = record + f.offset;
  std::memset(out, ' ', f.length);
  if (block == 0) return;
  char text[16];
  int n = std::snprintf(text, sizeof text, "%*u", int(f.length), block);
  std::memcpy(out, text, size_t(n));
}

DbfField FieldFrom(const EngineFieldDescriptor &d) {
  DbfField f;
  f.name = std::string(d.name, strnlen(d.name, sizeof d.name));
  f.name = UpperAscii(f.name);
  auto width = uint8_t(d.units1 < 0 || d.units1 > 255 ? 0 : d.units1);
  auto decimals = uint8_t(d.units2 < 0 || d.units2 > 255 ? 255 : d.units2);
  switch (d.type) {
    case kKoralCharacter: case kLogicalString: f.letter = 'C', f.length = width; break;
    case kKoralLockInfo: f.letter = 'C', f.length = width; break;
    case kKoralNumeric: case kLogicalFloat: f.letter = 'N', f.length = width, f.decimals = decimals; break;
    case kKoralFloat: f.letter = 'F', f.length = width, f.decimals = decimals; break;
    case kKoralDate: case kLogicalDate: f.letter = 'D', f.length = 8; break;
    case kKoralLogical: case kLogicalBool: f.letter = 'L', f.length = 1; break;
    case kKoralMemo: f.letter = 'M', f.length = 10; break;
    case kKoralOle: f.letter = 'G', f.length = 10; break;
    case kKoralBinary: f.letter = 'B', f.length = 10; break;
    case kLogicalBlob:
      f.letter = d.subtype == kSubtypeOle ? 'G' : d.subtype == kSubtypeGraphic ? 'B' : 'M';
      f.length = 10;
      break;
    default: FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " has a type Koral tables lack.");
  }
  return f;
}

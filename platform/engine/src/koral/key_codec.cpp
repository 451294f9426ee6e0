// Key encodings and comparisons of Koral indexes. Character keys compare
// through the table's language driver (weight, then byte), which is plain
// byte order for binary drivers; doubles compare as doubles; normalised
// keys turn both into byte strings so that one memcmp sort serves all.
#include "platform/engine/src/koral/key_codec.h"

#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/key_bcd.h"
#include "platform/engine/src/language_driver.h"

namespace {

// The Julian day number of 0001-01-01 less one: xBase date keys are Julian days.
constexpr double kJulianBeforeDayOne = 1721425.0;

bool Binary(const LanguageDriver *driver) { return !driver || !driver->Entry().collationLocale; }

int CompareBytes(const KeyOrder &o, const uint8_t *a, const uint8_t *b, size_t n) {
  int r = 0;
  switch (o.kind) {
    case KeyKind::Character:
      r = Binary(o.driver) ? std::memcmp(a, b, n) : o.driver->Compare(a, b, n);
      break;
    case KeyKind::Logical: r = std::memcmp(a, b, 1); break;
    case KeyKind::Bcd: r = CompareKeyBcd(a, b); break;
    case KeyKind::Double: {
      double x = DoubleKey(a), y = DoubleKey(b);
      r = x < y ? -1 : x > y ? 1 : 0;
      break;
    }
  }
  r = r < 0 ? -1 : r > 0 ? 1 : 0;
  return o.descending ? -r : r;
}

}  // namespace

int KeyOrder::Compare(const uint8_t *a, const uint8_t *b) const { return CompareBytes(*this, a, b, length); }

int KeyOrder::ComparePrefix(const uint8_t *a, const uint8_t *b, size_t n) const {
  return CompareBytes(*this, a, b, kind == KeyKind::Character && n < length ? n : length);
}

bool KeyOrder::ByteOrder() const { return kind == KeyKind::Character && !descending && Binary(driver); }

size_t KeyOrder::NormalisedLength() const {
  if (kind == KeyKind::Character && !Binary(driver)) return size_t(length) * 2;
  if (kind == KeyKind::Bcd) return kKeyBcdNormalisedLength;
  return length;
}

long KeyOrder::KeyBytesInNormalised() const {
  if (kind != KeyKind::Character || descending) return -1;
  return Binary(driver) ? 0 : long(length);
}

void KeyOrder::Normalise(const uint8_t *key, uint8_t *out) const {
  switch (kind) {
    case KeyKind::Character:
      if (Binary(driver)) {
        std::memcpy(out, key, length);
      } else {
        // Weights first, the bytes break ties: the driver's own order.
        for (size_t i = 0; i < length; ++i) out[i] = driver->Weight(key[i]);
        std::memcpy(out + length, key, length);
      }
      break;
    case KeyKind::Logical: out[0] = key[0]; break;
    case KeyKind::Bcd: NormaliseKeyBcd(key, out); break;
    case KeyKind::Double: {
      double v = DoubleKey(key);
      if (v == 0) v = 0;  // -0 and 0 are one key
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      bits = bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
      for (int i = 0; i < 8; ++i) out[i] = uint8_t(bits >> (56 - 8 * i));
      break;
    }
  }
  if (descending)
    for (size_t i = 0; i < NormalisedLength(); ++i) out[i] = uint8_t(~out[i]);
}

bool KeyOrder::Valid(const uint8_t *key) const {
  switch (kind) {
    case KeyKind::Character: return true;
    case KeyKind::Logical: return key[0] == 'T' || key[0] == 'F';
    case KeyKind::Bcd: return ValidKeyBcd(key);
    case KeyKind::Double: return DoubleKey(key) == DoubleKey(key);  // NaN is no key
  }
  return false;
}

void PutDoubleKey(double value, uint8_t *key) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) key[i] = uint8_t(bits >> (8 * i));
}

double DoubleKey(const uint8_t *key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(key[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double DateKeyOfEngineDate(int32_t date) { return double(date) + kJulianBeforeDayOne; }

KeyOrder FieldKeyOrder(const DbfField &field, const LanguageDriver *driver, bool bcd) {
  KeyOrder o;
  switch (field.letter) {
    case 'C': o.kind = KeyKind::Character, o.length = field.length, o.driver = driver; break;
    case 'N': case 'F':
      if (bcd)
        o.kind = KeyKind::Bcd, o.length = kKeyBcdLength;
      else
        o.kind = KeyKind::Double, o.length = 8;
      break;
    case 'D': o.kind = KeyKind::Double, o.length = 8; break;
    case 'L': o.kind = KeyKind::Logical, o.length = 1; break;
    default: FailWith(kEngBadField, kContextField, field.name, "Field " + field.name + " cannot be a key.");
  }
  return o;
}

uint16_t KeyTypeOf(const DbfField &field, bool bcd) {
  switch (field.letter) {
    case 'D': return kKeyTypeDate;
    case 'N': case 'F': return bcd ? kKeyTypeBcd : kKeyTypeDouble;
    case 'L': return kKeyTypeLogical;
  }
  return kKeyTypeCharacter;
}

void MakeFieldKey(const DbfField &field, const KeyOrder &order, const LanguageDriver &driver, const uint8_t *record,
                  uint8_t *key) {
  const uint8_t *bytes = record + field.offset;
  switch (field.letter) {
    case 'C':
      std::memset(key, ' ', order.length);
      std::memcpy(key, bytes, std::min<size_t>(field.length, order.length));
      return;
    case 'L': key[0] = bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y' ? 'T' : 'F'; return;
    case 'D': {
      int32_t date = 0;
      if (FieldBlank(field, record)) return PutDoubleKey(kBlankDateKey, key);
      try {
        GetLogical(field, record, driver, &date);
      } catch (const EngineError &) {
        return PutDoubleKey(kBlankDateKey, key);  // a damaged date sorts with the blank ones
      }
      return PutDoubleKey(DateKeyOfEngineDate(date), key);
    }
    default: {
      if (order.kind == KeyKind::Bcd) {
        // The field's own digits: a blank number keys as zero.
        return ParseKeyBcd(std::string_view(reinterpret_cast<const char *>(bytes), field.length), key);
      }
      double v = 0;
      if (!FieldBlank(field, record)) {
        try {
          GetLogical(field, record, driver, &v);
        } catch (const EngineError &) {
          v = 0;  // text that is no number keys as a blank number
        }
      }
      return PutDoubleKey(v, key);
    }
  }
}

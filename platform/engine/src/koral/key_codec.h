// Index keys of Koral tables: how a key is made from a record's field, how
// two keys compare (byte order, a language driver's weights, doubles), and
// the normalised form (bytes whose plain memcmp order is the key order) that
// bulk builds sort. Descending orders reverse the comparison; the stored
// bytes stay the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/src/koral/dbf_header.h"

class LanguageDriver;

enum class KeyKind : uint8_t {
  Character,  // the field's bytes in the table's code page, blank-padded
  Double,     // IEEE double, little-endian: numbers, and dates as day numbers
  Logical,    // one byte "T" or "F"
  Bcd,        // 12-byte packed decimal: numbers in multiple-index files
};

// The key types the index description reports.
enum KeyTypeCode : uint16_t {
  kKeyTypeCharacter = 0x201,
  kKeyTypeLogical = 0x204,
  kKeyTypeDate = 0x205,
  kKeyTypeDouble = 0x210,
  kKeyTypeBcd = 0x211,
};

// A blank date's key: after every real date.
constexpr double kBlankDateKey = 1.0e100;

struct KeyOrder {
  KeyKind kind = KeyKind::Character;
  uint16_t length = 0;
  const LanguageDriver *driver = nullptr;  // weights for character keys; null = byte order
  bool descending = false;

  // <0, 0, >0 as a sorts before, with or after b.
  int Compare(const uint8_t *a, const uint8_t *b) const;
  // The same over the first n bytes only (a partial character key).
  int ComparePrefix(const uint8_t *a, const uint8_t *b, size_t n) const;
  // The normalised form: NormalisedLength() bytes ordered by memcmp.
  size_t NormalisedLength() const;
  // Where the key's own bytes stand unchanged inside its normalised form,
  // or -1 when they do not (numbers, descending orders).
  long KeyBytesInNormalised() const;
  void Normalise(const uint8_t *key, uint8_t *out) const;
  // Whether bytes a caller gives can be a key of this kind.
  bool Valid(const uint8_t *key) const;
  // Whether whole keys compare as memcmp compares them (ascending
  // character keys of a binary driver).
  bool ByteOrder() const;
};

// The kind and length of a key on one field (kEngBadField for BLOB fields);
// numeric fields key as packed decimals when bcd is set.
KeyOrder FieldKeyOrder(const DbfField &field, const LanguageDriver *driver, bool bcd = false);
uint16_t KeyTypeOf(const DbfField &field, bool bcd = false);
// Writes field's key of a record into key (order.length bytes).
void MakeFieldKey(const DbfField &field, const KeyOrder &order, const LanguageDriver &driver, const uint8_t *record,
                  uint8_t *key);
// Double keys: the bytes of a value, and a value of the bytes.
void PutDoubleKey(double value, uint8_t *key);
double DoubleKey(const uint8_t *key);
// The day number a date key holds for an engine date (day 1 = 0001-01-01).
double DateKeyOfEngineDate(int32_t date);

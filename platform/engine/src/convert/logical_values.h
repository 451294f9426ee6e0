// Field values in the engine's logical types as every conversion carries
// them (batch move, restructure, the converters callers ask for), and the
// one table of converters keyed by (logical source, logical destination).
// A converter either gives a value of the destination's type that fits its
// shape or fails with kEngValueOutOfRange: the caller decides whether that
// is a problem record or a failure.
#pragma once

#include <cstdint>
#include <string>

// The logical field types (translation mode 2).
enum LogicalType : uint16_t {
  kTypeString = 1,
  kTypeDate = 2,
  kTypeBlob = 3,
  kTypeBool = 4,
  kTypeShort = 5,
  kTypeLong = 6,
  kTypeFloat = 7,
  kTypeBcd = 8,
  kTypeBytes = 9,
  kTypeTime = 10,
  kTypeTimestamp = 11,
  kTypeVarBytes = 15,
  kTypeLockInfo = 16,
  kLogicalTypeCount = 16,
};

// A field's logical type with its sizes: characters (strings), bytes,
// digits and places (numbers with fixed decimals and BCD).
struct LogicalShape {
  uint16_t type = kTypeString;
  uint16_t subtype = 0;
  int16_t units1 = 0;
  int16_t units2 = 0;
};

struct LogicalValue {
  uint16_t type = kTypeString;
  bool blank = true;
  std::string text;   // strings (ANSI), bytes, BCD as decimal text ("-12.50")
  double number = 0;  // floats and timestamps
  int64_t whole = 0;  // short and long integers, dates, times, logicals
};

// Whether some value of type `from` converts to type `to` (BLOB pairs and
// text into a memo included: batch moves carry those through BLOB handles).
// The answers come from a 16 x 16 matrix built once from the table.
bool Converts(uint16_t from, uint16_t to);
// Whether a value converter exists between the two types (no BLOBs).
bool HasValueConverter(uint16_t from, uint16_t to);
// The value in the destination's type; kEngValueOutOfRange when it cannot
// be represented there (a text longer than the field, a number beyond a
// short integer, text that is no number or date), kEngNotApplicable when
// the table has no converter for the pair.
LogicalValue ConvertValue(const LogicalValue &value, const LogicalShape &to);

// Values in the forms EngineGetFieldValue and EnginePutFieldValue take in
// translation mode 2: NUL-terminated text, i16, i32 (dates), u32 (times),
// doubles, u16 logicals, the 34-byte packed decimal record, raw bytes.
LogicalValue ReadValueForm(const LogicalShape &shape, const uint8_t *form, bool blank);
// Writes a value into a buffer of at least FormSize(shape) bytes.
void WriteValueForm(const LogicalValue &value, const LogicalShape &shape, uint8_t *form);
size_t FormSize(const LogicalShape &shape);

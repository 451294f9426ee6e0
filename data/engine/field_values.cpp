// The conversion rules between fields and script values: typed reads from
// the engine or straight from a Koral record, and the store of a script value
// into a field, by the field's tag.
#include "data/engine/field_values.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/engine/work_areas.h"
#include "data/engine/table_driver.h"
#include "foundation/field_reference.h"
#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "foundation/number_text.h"
#include "foundation/packed_decimal.h"
#include "foundation/runtime_settings.h"

// Moves values between table fields and script values in both directions. A field reference is
// unpacked into slot, offset, width and tag, and the tag then picks the path: Koral fields are
// parsed from or written to the bytes of the record buffer, other fields go through engine calls
// in their native form, and BLOBs have their own calls. FieldValueOf builds a script value from
// the typed getters, while StoreFieldValue converts the other way and answers 0 or a failure code.
// Getters sync the record before touching the buffer and leave a blank mark in the reference, so
// that mark means something only after a read. A nonzero KeyProbeMode makes getters answer
// placeholders instead of record data.
int KeyProbeMode = 0;

namespace {

constexpr size_t kTextValueSize = 256;
constexpr size_t kNumberTextSize = 40;
// The one check result StoreFieldValue may overlook, and then only for an internal store into a
// read-only field of tag 6.
constexpr uint16_t kEngineCheckAutoIncrement = 0x2901;
// What numeric reads answer while KeyProbeMode is set, in place of the record's number.
constexpr int kKeyProbeNumber = 10;

// References are read as raw bytes; ReadFieldRef holds the layout.
const uint8_t *CellBytes(const CVar &cell) { return reinterpret_cast<const uint8_t *>(&cell); }

// A value of the engine's native form, copied out of its unaligned bytes.
template <class T>
T Load(const uint8_t *bytes) {
  // Copying instead of casting the pointer keeps the read valid at any alignment.
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The mask keeps the index within 0 to 63, whatever the tag byte holds.
uint32_t KindOf(uint8_t tag) { return TagFlags[tag & 63]; }

}  // namespace

// The day number is the sum of the day within the year and the day number of the year itself. When
// the engine cannot decode the date, ok is false and the answer is kBlankDay, so a caller that
// treats both alike may ignore ok.
int32_t DayOfEngineDate(int32_t date, bool &ok) {
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  ok = EngineDecodeDate(date, &month, &day, &year) == 0;
  return ok ? JulianDayOfMonth(year, month, day) + JulianDayOfYear(year) : kBlankDay;
}

// Answers false for the blank day and leaves date untouched; callers then store a null value
// instead of a date.
bool EngineDateOfDay(int32_t dayNumber, int32_t &date) {
  if (dayNumber == kBlankDay) return false;
  // The split calls pass their results through the shared parts that SplitDateParts returns, so
  // they must run in this order, with nothing else splitting a date before the parts are read.
  const int32_t dayOfYear = SplitJulianDay(dayNumber);
  SplitDayOfYear(dayOfYear);
  const DateParts &parts = SplitDateParts();
  EngineEncodeDate(static_cast<uint16_t>(parts.month), static_cast<uint16_t>(parts.day),
                   static_cast<int16_t>(parts.year), &date);
  return true;
}

// A value that carries no date pair counts as blank in both day and time, so the store code needs
// no separate test for it.
DatePair DatePairOfValue(const CVar &value) {
  const DatePair *pair = CVar::DatePairOf(value);
  return pair ? *pair : DatePair{kBlankDay, kBlankTime};
}

namespace {

// A Koral date's eight digits at `text` (leading blanks skipped).
int32_t ParseDateDigits(const uint8_t *text) {
  char digits[9] = {};
  std::memcpy(digits, text, 8);
  return DayNumberFromDigits(digits);
}

// Reads the field's text through a zero-filled local copy, because the bytes in the record have no
// terminator. At most 39 bytes are taken, which leaves the last zero in place.
long double ParseDecimal(const uint8_t *bytes, uint16_t width) {
  char text[kNumberTextSize] = {};
  std::memcpy(text, bytes, std::min<size_t>(width, kNumberTextSize - 1));
  return ReadDecimalText(text);
}

bool AllBlanks(const uint8_t *bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == ' '; });
}

// Keeps the run-time decimal point at "." while a Koral number is written.
class CPointDecimal {
 public:
  // The setting is global, so the guard should live only around the formatting itself; the
  // destructor puts the old character back on every way out of the scope.
  CPointDecimal() : m_saved(GetRuntimeSettings().decimalPoint) { GetRuntimeSettings().decimalPoint = '.'; }
  ~CPointDecimal() { GetRuntimeSettings().decimalPoint = m_saved; }
  CPointDecimal(const CPointDecimal &) = delete;
  CPointDecimal &operator=(const CPointDecimal &) = delete;

 private:
  char m_saved;
};

// Long double bounds let one comparison serve signed and unsigned fields as well as integer and
// float values.
struct IntegerRange {
  long double low, high;
};

// Limits for the integer tags 5, 12, 6 and 13. The default stands for tag 13, the only other tag
// StoreFieldValue passes.
IntegerRange IntegerRangeOf(uint8_t tag) {
  switch (tag) {
    case 5: return {-32768.0L, 32767.0L};
    case 12: return {0.0L, 65535.0L};
    case 6: return {-2147483648.0L, 2147483647.0L};
    default: return {0.0L, 4294967295.0L};
  }
}

bool IsNumberValue(const CVar &value) { return value.tag == TAG_INT || value.tag == TAG_FLOAT; }

}  // namespace

// Unpacks the reference's packed layout: slot at byte 0, flags at 4, decimals at 5, then number,
// offset and width as two-byte words at 6, 8 and 10. MarkFieldReadOnly writes byte 4 directly, so
// the two must agree on that position.
FieldRefParts ReadFieldRef(const CVar &reference) {
  const uint8_t *bytes = CellBytes(reference);
  FieldRefParts parts{};
  std::memcpy(&parts.slot, bytes, 2);
  parts.flags = bytes[4];
  parts.decimals = bytes[5];
  std::memcpy(&parts.number, bytes + 6, 2);
  std::memcpy(&parts.offset, bytes + 8, 2);
  std::memcpy(&parts.width, bytes + 10, 2);
  parts.tag = reference.tag;
  return parts;
}

// The blank mark is part of the reference a read was given: the interface
// takes references as constant because everything else in them is.
void MarkFieldBlank(const CVar &reference, bool blank) { CVar::SetFieldBlank(const_cast<CVar &>(reference), blank); }

// Changes only the read-only bit in the flags byte and keeps the others. StoreFieldValue consults
// this bit when it decides whether an autoincrement value may be stored.
void MarkFieldReadOnly(const CVar &reference, bool readOnly) {
  uint8_t &flags = reinterpret_cast<uint8_t *>(&const_cast<CVar &>(reference))[4];
  flags = readOnly ? (flags | kFieldReadOnly) : (flags & ~kFieldReadOnly);
}

// Gives the text of a string or field reference, cut to width bytes. Values of any other kind give
// an empty text, so callers that must refuse them test the kind first.
std::string StoreTextOf(const CVar &value, int32_t width) {
  if (value.tag == TAG_STRING) {
    const TextRecord *text = CVar::TextRecordOf(value);
    return std::string(text->text, static_cast<size_t>(std::min(text->length, width)));
  }
  if (KindOf(value.tag) & TF_FIELD) {
    // One byte more than the width leaves room for a terminator; the resize below then drops the
    // unused tail, and a negative count becomes an empty text.
    std::string text(static_cast<size_t>(width) + 1, '\0');
    const int32_t n = GetFieldRefText(value, text.data(), 0, width, 0);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
  }
  return std::string();
}

// References count fields from 0 and the engine from 1, so field 0 is sent as 1. Owners that use
// negated numbers send -1 for the same field.
int16_t CXenoField::EngineFieldNumber(const FieldRefParts &parts) {
  const int16_t number = static_cast<int16_t>(parts.number + 1);
  return UsesNegatedFieldNumbers() ? static_cast<int16_t>(-number) : number;
}

// Answers true when there is no record value to read, either at the phantom record or during a key
// probe, and the caller then returns its own blank or placeholder. The sync comes first because
// the phantom test depends on the current position. The old mark is cleared on each call, so a
// blank from an earlier read does not linger; only table field tags are marked again here.
bool CXenoField::ReadsBlank(const CVar &reference, const FieldRefParts &parts) {
  SyncRecord();
  MarkFieldBlank(reference, false);
  if (!AtPhantomRecord() && !KeyProbeMode) return false;
  if (IsTableFieldTag(parts.tag)) MarkFieldBlank(reference, true);
  return true;
}

// Reads one field in native form into value, which must be large enough for the field's type.
// False means the read failed; true with blank set means it worked but the field is empty. Both
// cases mark the reference, so callers usually treat them alike.
bool CXenoField::ReadEngineValue(const CVar &reference, const FieldRefParts &parts, void *value, bool &blank) {
  uint16_t engineBlank = 0;
  const uint16_t result = EngineGetFieldValue(EngineCursor(), EngineFieldNumber(parts), RecordBuffer(), value, &engineBlank);
  blank = result == 0 && engineBlank != 0;
  // A failed read answers the blank value, marked as such.
  if (blank || result) MarkFieldBlank(reference, true);
  return result == 0;
}

// Copies up to maximum bytes of the field's text, beginning at start, and returns the count. The
// buffer needs maximum + 1 bytes, since a terminator follows the text.
int32_t CXenoField::GetText(const CVar &reference, char *buffer, int32_t start, int32_t maximum) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (IsBlobFieldTag(parts.tag))
    return ReadBlob(parts.number, static_cast<uint32_t>(start), static_cast<uint32_t>(maximum), buffer, true);
  if (IsDirectBuffer() && !IsTableFieldTag(parts.tag)) {
    SyncRecord();
    MarkFieldBlank(reference, false);
    // The count is what remains of the field after start, capped by maximum. With width 10 and
    // maximum 20, start 4 gives 6 bytes and start 12 gives 0 rather than a negative count.
    int32_t n = std::max(0, std::min<int32_t>(parts.width - start, maximum));
    // A key probe reads a character field as blanks of its width, so that
    // an expression over it reports its key's length.
    if (KeyProbeMode && parts.tag == TAG_SQL_CHAR) {
      std::memset(buffer, ' ', static_cast<size_t>(n));
      buffer[n] = 0;
      return n;
    }
    if (AtPhantomRecord() || KeyProbeMode) {
      buffer[0] = 0;
      return 0;
    }
    // The record pads Koral text with blanks, so trailing ones are dropped after conversion; an
    // all-blank field gives length 0. CompareText reads the record itself because it needs those
    // blanks.
    const char *source = reinterpret_cast<const char *>(RecordBuffer() + parts.offset + start);
    if (NeedsCharConversion())
      FromTableChars(source, buffer, n);
    else
      std::memcpy(buffer, source, static_cast<size_t>(n));
    while (n > 0 && buffer[n - 1] == ' ') --n;
    buffer[n] = 0;
    return n;
  }
  if (ReadsBlank(reference, parts)) {
    int32_t n = 0;
    // Character fields answer blanks up to their width during a probe, so the key length can be
    // measured here too; other tags answer an empty text.
    if (KeyProbeMode && (parts.tag == 1 || parts.tag == TAG_SQL_CHAR)) {
      n = std::min<int32_t>(parts.width, maximum);
      std::memset(buffer, ' ', static_cast<size_t>(n));
    }
    buffer[n] = 0;
    return n;
  }
  // The buffer is filled with blanks beforehand because a failed read returns maximum and leaves
  // this filling as the answer.
  std::memset(buffer, ' ', static_cast<size_t>(maximum));
  buffer[maximum] = 0;
  // As wide as the field: a server's text column may hold far more than 255.
  std::vector<char> wide(std::max<size_t>(kTextValueSize, size_t(parts.width) + 1));
  char *value = wide.data();
  bool blank = false;
  if (!ReadEngineValue(reference, parts, value, blank)) return maximum;
  if (blank) {
    buffer[0] = 0;
    return 0;
  }
  // Tag 1 is measured up to its terminator. Tags 9 and 15 take the full field width, so zero bytes
  // inside them survive. Any other tag keeps length 0 and gives an empty text.
  int32_t length = 0;
  if (parts.tag == 1)
    length = static_cast<int32_t>(strnlen(value, wide.size()));
  else if (parts.tag == 9 || parts.tag == 15)
    length = parts.width;
  // Turns the whole length into the part asked for: length 12, start 5 and maximum 4 give 4, while
  // a start at or past 12 gives 0.
  length = std::max(0, std::min(length - start, maximum));
  if (length > 0) {
    if (NeedsCharConversion() && parts.tag == 1)
      FromTableChars(value + start, buffer, length);
    else
      std::memcpy(buffer, value + start, static_cast<size_t>(length));
  }
  buffer[length] = 0;
  return length;
}

// Blank, unreadable and false fields all answer 0. A caller that must tell blank from false asks
// IsBlank first, as FieldValueOf does.
int32_t CXenoField::GetLogical(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return 0;
  if (parts.tag == 23) {
    // Koral keeps a logical as one letter: T or Y in either case is true, and any other byte, a
    // blank included, is false.
    const uint8_t byte = RecordBuffer()[parts.offset];
    return byte == 'T' || byte == 't' || byte == 'Y' || byte == 'y';
  }
  uint8_t value[kNumberTextSize] = {};
  bool blank = false;
  if (!ReadEngineValue(reference, parts, value, blank) || blank) return 0;
  return value[0] != 0;
}

// Koral numbers are parsed from their decimal text; engine fields arrive in native form and are
// widened by tag. Blank, failed and unsupported reads answer 0, so the blank mark must be
// consulted to tell them from a stored zero.
long double CXenoField::GetNumber(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return KeyProbeMode ? kKeyProbeNumber : 0;
  if (IsDirectBuffer() && !IsTableFieldTag(parts.tag)) return ParseDecimal(RecordBuffer() + parts.offset, parts.width);
  alignas(8) uint8_t value[kNumberTextSize] = {};
  bool blank = false;
  if (!ReadEngineValue(reference, parts, value, blank) || blank) return 0;
  switch (parts.tag) {
    case 5: return Load<int16_t>(value);
    case 6: return Load<int32_t>(value);
    case 7: return Load<double>(value);
    case 8: {
      PackedDecimal bcd;
      std::memcpy(&bcd, value, sizeof bcd);
      long double x = 0;
      // A packed decimal that does not convert answers 0, as a failed read does.
      return BcdToLongDouble(&x, bcd) == 0 ? x : 0;
    }
    case 12: return Load<uint16_t>(value);
    case 13: return Load<uint32_t>(value);
    case 14: return Load<float>(value);
    default:
      return 0;
  }
}

// Answers the whole part of the number. The engine path needs no blank test of its own because
// GetNumber makes it.
int32_t CXenoField::GetInteger(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (IsDirectBuffer() && !IsTableFieldTag(parts.tag)) {
    if (ReadsBlank(reference, parts)) return KeyProbeMode ? kKeyProbeNumber : 0;
    char text[kNumberTextSize] = {};
    std::memcpy(text, RecordBuffer() + parts.offset, std::min<size_t>(parts.width, kNumberTextSize - 1));
    // Parsing skips leading blanks and stops at the first character that is not a digit, so a
    // field holding "  12.75" gives 12.
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
  }
  // Fractions are dropped toward zero: -3.9 becomes -3.
  return static_cast<int32_t>(std::trunc(GetNumber(reference)));
}

// Answers a day number, or kBlankDay when the field is blank, the read fails or the engine cannot
// decode its date.
int32_t CXenoField::GetDate(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return kBlankDay;
  if (parts.tag == 24) return ParseDateDigits(RecordBuffer() + parts.offset);
  int32_t date = 0;
  bool blank = false;
  if (!ReadEngineValue(reference, parts, &date, blank) || blank) return kBlankDay;
  bool ok = false;
  return DayOfEngineDate(date, ok);
}

// The part is also the byte offset within a Koral date's YYYYMMDD digits: 0 for the year, 4 for
// the month, 6 for the day. For "19990315", part 4 reads "03" and answers 3. Engine dates are
// decoded first and use the same codes. Blank dates answer 0.
int32_t CXenoField::GetDatePart(const CVar &reference, int part) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return 0;
  if (parts.tag == 24) {
    char digits[5] = {};
    std::memcpy(digits, RecordBuffer() + parts.offset + part, part == 0 ? 4 : 2);
    return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
  }
  int32_t date = 0;
  bool blank = false;
  if (!ReadEngineValue(reference, parts, &date, blank) || blank) return 0;
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  if (EngineDecodeDate(date, &month, &day, &year)) return 0;
  return part == 6 ? day : part == 4 ? month : year;
}

// Answers milliseconds in the form the engine holds them, with no conversion; StoreFieldValue
// writes the same form back.
int32_t CXenoField::GetTime(const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return kBlankTime;
  int32_t ms = 0;
  bool blank = false;
  if (!ReadEngineValue(reference, parts, &ms, blank) || blank) return kBlankTime;
  return ms;
}

// The pair is set to blank at the start, so every early return leaves a defined value. The engine
// is called directly because the caller gets its read code, which ReadEngineValue would reduce to
// true or false.
uint16_t CXenoField::GetTimestamp(const CVar &reference, DatePair &out) {
  out = DatePair{kBlankDay, kBlankTime};
  const FieldRefParts parts = ReadFieldRef(reference);
  if (ReadsBlank(reference, parts)) return 0;
  double stamp = 0;
  uint16_t engineBlank = 0;
  const uint16_t result = EngineGetFieldValue(EngineCursor(), EngineFieldNumber(parts), RecordBuffer(), &stamp, &engineBlank);
  if (result) return result;
  if (engineBlank) {
    MarkFieldBlank(reference, true);
    return 0;
  }
  int32_t date = 0;
  uint32_t ms = 0;
  // A stamp that does not decode leaves the pair blank, but the result is still 0 because the read
  // itself succeeded.
  if (EngineDecodeTimestamp(stamp, &date, &ms)) return result;
  bool ok = false;
  const int32_t day = DayOfEngineDate(date, ok);
  if (ok) out = DatePair{day, static_cast<int32_t>(ms)};
  return result;
}

// Orders two texts by locale and answers -1, 0 or 1. The exact rule applies if the caller or the
// run-time setting asks for it.
int CXenoField::CompareText(bool exact, const CVar &left, const CVar &right) {
  SyncRecord();
  exact = exact || GetRuntimeSettings().exact;
  auto textOf = [&](const CVar &side) {
    if (side.tag != 25) return StoreTextOf(side, INT32_MAX);
    const FieldRefParts parts = ReadFieldRef(side);
    // Only a Koral character field of this owner can be taken from this record buffer; a field of
    // another work area is read through its reference.
    if (parts.slot != static_cast<int16_t>(OwnerSlot())) return StoreTextOf(side, parts.width);
    // With no record to read, the field is empty for an exact comparison and blanks of its full
    // width otherwise.
    if (AtPhantomRecord()) return exact ? std::string() : std::string(parts.width, ' ');
    // The text keeps its full width, trailing blanks included, where GetText would trim them.
    std::string text(parts.width, ' ');
    const char *source = reinterpret_cast<const char *>(RecordBuffer() + parts.offset);
    if (NeedsCharConversion())
      FromTableChars(source, text.data(), parts.width);
    else
      std::memcpy(text.data(), source, parts.width);
    return text;
  };
  std::string a = textOf(left), b = textOf(right);
  // Exact comparison ignores the padding: "AB  " and "AB" both reach the comparison as "AB".
  // Otherwise the padding stays, and an empty right side equals anything.
  if (exact) {
    while (!a.empty() && a.back() == ' ') a.pop_back();
    while (!b.empty() && b.back() == ' ') b.pop_back();
    if (a.empty() && b.empty()) return 0;
  } else if (b.empty()) {
    return 0;
  }
  const int order = CompareStringsLocale(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Tests for blank without converting the value. It syncs the record itself, and the reference's
// mark is neither read nor changed here.
bool CXenoField::IsBlank(const CVar &reference) {
  SyncRecord();
  if (AtPhantomRecord()) return true;
  const FieldRefParts parts = ReadFieldRef(reference);
  // An open BLOB is judged by its current size; if the size cannot be had, it counts as not blank.
  if (IsBlobFieldTag(parts.tag) && IsBlobOpen(reference)) {
    uint32_t size = 0;
    return GetBlobSize(reference, size) == 0 && size == 0;
  }
  if (IsDirectBuffer() && !IsTableFieldTag(parts.tag)) {
    if (parts.tag == 26) return AllBlanks(RecordBuffer() + parts.offset, parts.width);
    // A logical is tested on its single byte whatever width the reference gives, matching what
    // StoreFieldValue blanks.
    return AllBlanks(RecordBuffer() + parts.offset, parts.tag == 23 ? 1 : parts.width);
  }
  uint16_t blank = 0;
  // No value buffer is passed because only the blank flag is wanted.
  EngineGetFieldValue(EngineCursor(), EngineFieldNumber(parts), RecordBuffer(), nullptr, &blank);
  return blank != 0;
}

// Writes a value into a Koral field's bytes in the given record. Each refusal returns before the
// first byte is written, so a failed store leaves the old content intact.
uint16_t CXenoField::StoreDirect(uint8_t *record, const FieldRefParts &parts, const CVar &value) {
  uint8_t *field = record + parts.offset;
  switch (parts.tag) {
    case 21:
    case 22: {
      if (!IsNumberValue(value)) return kStoreTypeMismatch;
      std::string text;
      {
        // The inner scope restores the decimal point as soon as the number is formatted, before
        // any of the returns below.
        CPointDecimal point;
        if (value.tag == TAG_INT)
          text = FormatNumberString(std::to_string(value.w0.n).c_str(), parts.width, parts.decimals);
        else
          text = FormatNumber(CVar::GetFloat(value), parts.width, parts.decimals);
      }
      // A number the field cannot hold is refused rather than written as
      // stars, so the record never holds a value nobody can read back.
      if (NumberTextOverflowed() || text.size() != parts.width) return kStoreNumericOverflow;
      std::memcpy(field, text.data(), parts.width);
      return 0;
    }
    case 23:
      if (!(KindOf(value.tag) & TF_LOGICAL)) return kStoreTypeMismatch;
      field[0] = value.w0.n ? 'T' : 'F';
      return 0;
    case 24: {
      if (!(KindOf(value.tag) & TF_DATE)) return kStoreTypeMismatch;
      const DateDigits digits = DayNumberToDigits(DatePairOfValue(value).day);
      std::memcpy(field, digits.digits, 8);
      return 0;
    }
    case 25: {
      if (!(KindOf(value.tag) & TF_CHARACTER)) return kStoreTypeMismatch;
      // Text longer than the field is cut without an error, and shorter text is padded: "abc" in a
      // field of width 5 is stored as "abc" and two blanks. The padding matters because the record
      // has no length or terminator for the field.
      const std::string text = StoreTextOf(value, parts.width);
      const size_t n = std::min<size_t>(text.size(), parts.width);
      if (NeedsCharConversion())
        ToTableChars(text.data(), reinterpret_cast<char *>(field), static_cast<int32_t>(n));
      else
        std::memcpy(field, text.data(), n);
      std::memset(field + n, ' ', parts.width - n);
      return 0;
    }
    default:
      return kStoreWrongFieldType;
  }
}

// Stores a script value into a field of the given record and returns 0 or a failure code. Typed
// blanks are handled first, then field references are resolved, then Koral fields go to
// StoreDirect, and the rest are converted to native form, checked by the engine and put.
uint16_t CXenoField::StoreFieldValue(uint8_t *record, const CVar &reference, const CVar &given, bool internal) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const bool blob = parts.tag == 3 || parts.tag == 26;
  // The test relies on the typed blank tags being consecutive, from TAG_BLANK_INT to TAG_BLANK.
  const bool typedBlank = given.tag >= TAG_BLANK_INT && given.tag <= TAG_BLANK;
  if (typedBlank) {
    if (blob) return WriteBlobValue(given, reference);
    if (parts.tag >= 21 && parts.tag <= 25) {
      // A Koral field's blank is its blanks; a blank date is eight of them.
      std::memset(record + parts.offset, ' ', parts.tag == 23 ? 1 : parts.width);
      return 0;
    }
    // A null value pointer is how a blank is stored in an engine field.
    return EnginePutFieldValue(EngineCursor(), EngineFieldNumber(parts), record, nullptr);
  }

  // Field references become plain values first; BLOB references stay.
  CVar value;
  CVar::Init(value);
  // Work goes on in a copy, since resolving a reference overwrites the cell and the caller's value
  // must stay as it was.
  CVar::Assign(given, value);
  // References with tags 1 and 25 also stay as they are: StoreTextOf can read them directly,
  // limited to the target's width.
  if ((KindOf(value.tag) & TF_FIELD) && !(KindOf(value.tag) & TF_MEMO) && value.tag != 25 && value.tag != 1)
    FieldRefToValue(value);
  // Frees the copy on every return below, including the refusals inside the switch.
  struct Release {
    CVar &cell;
    ~Release() { CVar::Release(cell); }
  } release{value};

  if (parts.tag >= 21 && parts.tag <= 25) return StoreDirect(record, parts, value);

  // The whole value of a text field of any width, and room for any other.
  std::vector<uint64_t> storage((std::max<size_t>(kTextValueSize, size_t(parts.width) + 1) + 7) / 8, 0);
  // The storage is made of 64-bit words so that it is aligned for any native value. A width of 10
  // gets the minimum of 256 bytes; a width of 300 needs 301, rounded up to 304.
  uint8_t *buffer = reinterpret_cast<uint8_t *>(storage.data());
  // From here on, a null source means the field is to be stored as blank.
  const void *source = buffer;
  switch (parts.tag) {
    case 1:
    case 9:
    case 15: {
      if (!(KindOf(value.tag) & TF_CHARACTER)) return kStoreTypeMismatch;
      const std::string text = StoreTextOf(value, parts.width);
      const size_t n = std::min<size_t>(text.size(), parts.width);
      if (parts.tag == 1 && NeedsCharConversion())
        ToTableChars(text.data(), reinterpret_cast<char *>(buffer), static_cast<int32_t>(n));
      else
        std::memcpy(buffer, text.data(), n);
      // The cut to the field's width above leaves room for this terminator, as the buffer holds at
      // least one byte more.
      buffer[n] = 0;
      break;
    }
    case 2: {
      if (!(KindOf(value.tag) & TF_DATE)) return kStoreTypeMismatch;
      int32_t date = 0;
      if (EngineDateOfDay(DatePairOfValue(value).day, date))
        std::memcpy(buffer, &date, 4);
      else
        source = nullptr;
      break;
    }
    case 3:
    case 26: {
      // Storing a BLOB field into itself has nothing to copy, so it ends here unless the target's
      // decimals byte is nonzero.
      if (value.tag == parts.tag) {
        const FieldRefParts other = ReadFieldRef(value);
        if (other.slot == parts.slot && other.number == parts.number && !parts.decimals) return 0;
      }
      return WriteBlobValue(value, reference);
    }
    case 4: {
      if (!(KindOf(value.tag) & TF_LOGICAL)) return kStoreTypeMismatch;
      const int32_t truth = value.w0.n;
      std::memcpy(buffer, &truth, 4);
      break;
    }
    case 5:
    case 12:
    case 6:
    case 13: {
      // Integers out of the field's range are refused, never wrapped.
      if (!IsNumberValue(value)) return kStoreTypeMismatch;
      // The fraction goes before the range test, so 65535.9 fits tag 12 as 65535, while 40000 is
      // refused for tag 5.
      const long double x = std::trunc(value.tag == TAG_INT ? value.w0.n : CVar::GetFloat(value));
      const IntegerRange range = IntegerRangeOf(parts.tag);
      // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused
      // too.
      if (!(x >= range.low && x <= range.high)) return kStoreOutOfRange;
      if (parts.tag == 5 || parts.tag == 12) {
        // Going through a 64-bit integer keeps the sign bits right for both kinds of field: -1
        // becomes 0xFFFF.
        const uint16_t bits = static_cast<uint16_t>(static_cast<int64_t>(x));
        std::memcpy(buffer, &bits, 2);
      } else {
        const uint32_t bits = static_cast<uint32_t>(static_cast<int64_t>(x));
        std::memcpy(buffer, &bits, 4);
      }
      break;
    }
    case 14: {
      if (!IsNumberValue(value)) return kStoreTypeMismatch;
      const float x = static_cast<float>(value.tag == TAG_INT ? value.w0.n : CVar::GetFloat(value));
      std::memcpy(buffer, &x, 4);
      break;
    }
    case 7: {
      if (!IsNumberValue(value)) return kStoreTypeMismatch;
      const double x = value.tag == TAG_INT ? value.w0.n : static_cast<double>(CVar::GetFloat(value));
      std::memcpy(buffer, &x, 8);
      break;
    }
    case 8: {
      if (!IsNumberValue(value)) return kStoreTypeMismatch;
      // The precision comes from the engine's field descriptor, as the reference carries only the
      // decimals; without a descriptor it is 0.
      const EngineFieldDescriptor *descriptor = FieldDescriptor(parts.number);
      const int precision = descriptor ? descriptor->units1 : 0;
      PackedDecimal bcd{};
      const long double x = value.tag == TAG_INT ? value.w0.n : CVar::GetFloat(value);
      if (const uint16_t failure = LongDoubleToBcd(&bcd, x, precision, parts.decimals)) return failure;
      std::memcpy(buffer, &bcd, sizeof bcd);
      break;
    }
    case 10: {
      if (!(KindOf(value.tag) & TF_TIME)) return kStoreTypeMismatch;
      const int32_t ms = DatePairOfValue(value).ms;
      if (ms == kBlankTime)
        source = nullptr;
      else
        std::memcpy(buffer, &ms, 4);
      break;
    }
    case 11: {
      if (!(KindOf(value.tag) & TF_DATE)) return kStoreTypeMismatch;
      const DatePair pair = DatePairOfValue(value);
      int32_t date = 0;
      // A blank day makes the whole timestamp blank, even if the value has a time.
      if (!EngineDateOfDay(pair.day, date)) {
        source = nullptr;
        break;
      }
      uint32_t ms = 0;
      // Only a date-time value supplies its time; a plain date, or a date-time with a blank time,
      // is stored as midnight.
      if (value.tag == TAG_DATETIME && pair.ms != kBlankTime)
        ms = static_cast<uint32_t>(pair.ms);
      else
        EngineEncodeTime(0, 0, 0, &ms);
      double stamp = 0;
      if (const uint16_t result = EngineEncodeTimestamp(date, ms, &stamp)) return result;
      std::memcpy(buffer, &stamp, 8);
      break;
    }
    default:
      // The lock field and every tag no owner produces.
      return kStoreWrongFieldType;
  }

  const int16_t number = EngineFieldNumber(parts);
  if (source) {
    uint16_t flag = 0;
    // The engine checks the value before the record is touched, so a refused value leaves the
    // record unchanged. Blanks have no source and skip this check.
    const uint16_t check = EngineOrdinal224(EngineCursor(), number, source, &flag);
    // The autoincrement refusal is overlooked only when all four conditions hold; an ordinary
    // store into such a field still returns the code.
    const bool autoFill = internal && (parts.flags & kFieldReadOnly) && parts.tag == 6 && check == kEngineCheckAutoIncrement;
    if (check && !autoFill) return check;
  }
  return EnginePutFieldValue(EngineCursor(), number, record, source);
}

namespace {

constexpr int kErrorNoFieldValue = 188;
// The largest number of eight digits, in step with the width rule for other numbers, where more
// than eight characters means a float.
constexpr int32_t kLargestInteger = 99999999;

// Wide numbers become floats; the others become integers, which drops any fraction.
void SetNumber(CVar &cell, long double x, bool wide) {
  if (wide)
    CVar::SetFloat(cell, x);
  else
    CVar::SetInt(cell, static_cast<int32_t>(x));
}

}  // namespace

// Builds the blank a field of this type would give, from the reference alone and without reading a
// record.
void BlankFieldValueOf(const CVar &reference, CVar &cell) {
  const FieldRefParts parts = ReadFieldRef(reference);
  CVar::Init(cell);
  switch (parts.tag) {
    case 2: case 24: CVar::SetBlank(cell, TAG_BLANK_DATE, 0); return;
    case 4: case 23: cell.tag = TAG_BLANK_LOGICAL; return;
    case 5: case 6: cell.tag = TAG_BLANK_INT; return;
    case 7: case 8: case 21: case 22:
      // The same width rule as in FieldValueOf, so a field's blank has the same number kind as its
      // values: width 8 without decimals is an integer, width 10 or any decimals a float.
      CVar::SetBlank(cell, parts.width > 8 || parts.decimals > 0 ? TAG_BLANK_FLOAT : TAG_BLANK_INT, 0);
      return;
    case 10: CVar::SetBlank(cell, TAG_BLANK_TIME, 0); return;
    case 11: CVar::SetBlank(cell, TAG_BLANK_DATETIME, 0); return;
    default:
      // Texts, memos and binary values are blank as an empty text.
      CVar::SetBlank(cell, TAG_BLANK_STRING, 0);
      return;
  }
}

// Reads a field into a script value whose type follows the field's tag, with a typed blank where
// the field is empty. Tags with no case raise an error.
void FieldValueOf(CXenoField &owner, const CVar &reference, CVar &cell) {
  const FieldRefParts parts = ReadFieldRef(reference);
  CVar::Init(cell);
  switch (parts.tag) {
    case 1: case 9: case 15: case 16: case 25: {
      // The string is allocated at the field's full width so GetText can write straight into it;
      // its length is then set to the count actually read.
      CVar::AllocString(cell, parts.width);
      char *text = CVar::TextRecordOf(cell)->text;
      const int32_t n = owner.GetText(reference, text, 0, parts.width);
      CVar::TextRecordOf(cell)->length = n;
      // An empty text becomes a typed blank only if the read marked it or the owner confirms it.
      // The mark is valid here because GetText has just run.
      if (n == 0 && (CVar::FieldIsBlank(reference) || owner.IsBlank(reference))) cell.tag = TAG_BLANK_STRING;
      return;
    }
    case 2: case 24: {
      const int32_t day = owner.GetDate(reference);
      if (day == kBlankDay)
        CVar::SetBlank(cell, TAG_BLANK_DATE, 0);
      else
        CVar::SetDate(cell, day);
      return;
    }
    case 3: case 26:
      // BLOB fields stay references, so their content is not loaded here.
      cell = reference;
      return;
    case 4: case 23:
      // Asked before the value, since GetLogical answers 0 for both blank and false.
      if (owner.IsBlank(reference))
        cell.tag = TAG_BLANK_LOGICAL;
      else
        CVar::SetLogical(cell, owner.GetLogical(reference));
      return;
    case 5: case 6: {
      // The read must come before the mark is tested, because the read is what sets it.
      const int32_t n = owner.GetInteger(reference);
      if (CVar::FieldIsBlank(reference)) {
        cell.tag = TAG_BLANK_INT;
        return;
      }
      // 99999999 stays an integer, while 100000000 becomes a float.
      SetNumber(cell, n, n > kLargestInteger || n < -kLargestInteger);
      return;
    }
    case 7: case 8: case 21: case 22: {
      const bool wide = parts.width > 8 || parts.decimals > 0;
      if (owner.IsBlank(reference)) {
        CVar::SetBlank(cell, wide ? TAG_BLANK_FLOAT : TAG_BLANK_INT, 0);
        return;
      }
      SetNumber(cell, owner.GetNumber(reference), wide);
      return;
    }
    case 10: {
      const int32_t ms = owner.GetTime(reference);
      if (ms == kBlankTime)
        CVar::SetBlank(cell, TAG_BLANK_TIME, 0);
      else
        CVar::SetTime(cell, ms);
      return;
    }
    case 11: {
      DatePair pair{};
      // The returned code is not needed here: a failed read leaves the pair blank, and the value
      // becomes a blank date-time.
      owner.GetTimestamp(reference, pair);
      if (pair.day == kBlankDay)
        CVar::SetBlank(cell, TAG_BLANK_DATETIME, 0);
      else
        CVar::SetDateTime(cell, pair.day, pair.ms);
      return;
    }
    default:
      RaiseError(kErrorNoFieldValue);
  }
}

// Reading and storing field values: the one set of conversion rules between
// a field of the current record and a script value, shared by every record
// owner (the table driver now, the rowset later). An owner derives from
// CXenoField and answers its hooks: where the record buffer is, whether it is
// the Koral table's own layout, how to reach the engine cursor and BLOBs.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"
#include "foundation/dates.h"
#include "foundation/var.h"

// The parts of a field reference cell (tags 1-31) this layer reads.
struct FieldRefParts {
  int16_t slot;
  uint8_t flags;     // bit 0 read-only, bit 2 blank mark, bits 3-5 BLOB kind
  uint8_t decimals;  // BLOB fields: the additive mark
  uint16_t number;   // 0-based
  uint16_t offset;   // in the owner's record buffer
  uint16_t width;
  uint8_t tag;
};
FieldRefParts ReadFieldRef(const CVar &reference);
// Sets or clears the blank mark in the reference cell itself.
void MarkFieldBlank(const CVar &reference, bool blank);
// Sets or clears the read-only mark in the reference cell itself.
void MarkFieldReadOnly(const CVar &reference, bool readOnly);
constexpr uint8_t kFieldReadOnly = 0x01;
constexpr uint8_t kFieldListed = 0x02;
inline uint8_t BlobKindOf(const FieldRefParts &parts) { return (parts.flags >> 3) & 7; }
// Text memos are converted between character sets as character fields
// are; binary and OLE data never.
inline bool IsTextMemo(const FieldRefParts &parts) { return BlobKindOf(parts) == 1; }
// Tags 1-20: fields read through the engine; 21-31: a Koral record layout.
inline bool IsTableFieldTag(uint8_t tag) { return tag >= 1 && tag <= 20; }
inline bool IsBlobFieldTag(uint8_t tag) { return TagFlags[tag & 63] & TF_MEMO; }

// Set while an expression is evaluated only for its result type and width
// (index keys being built, report layouts); reads then answer stand-ins.
extern int KeyProbeMode;

constexpr uint16_t kStoreWrongFieldType = 26;
constexpr uint16_t kStoreTypeMismatch = 163;
constexpr uint16_t kStoreOutOfRange = 192;
constexpr uint16_t kStoreNumericOverflow = 165;

class CXenoField {
 public:
  virtual ~CXenoField() = default;

  // ---- Reads: never raise; engine failures give the failure values ----
  // The text from `start`, at most `maximum` characters, NUL-terminated.
  int32_t GetText(const CVar &reference, char *buffer, int32_t start, int32_t maximum);
  int32_t GetLogical(const CVar &reference);
  long double GetNumber(const CVar &reference);
  int32_t GetInteger(const CVar &reference);
  int32_t GetDate(const CVar &reference);
  // part 0 year, 4 month, 6 day.
  int32_t GetDatePart(const CVar &reference, int part);
  int32_t GetTime(const CVar &reference);
  uint16_t GetTimestamp(const CVar &reference, DatePair &out);
  // -1, 0, 1; either side a string value or a Koral character reference.
  int CompareText(bool exact, const CVar &left, const CVar &right);
  bool IsBlank(const CVar &reference);

  // Stores the value into the field of `record`; 0 or an error number (26,
  // 163, 165, 192) or the engine's result. `internal` lets a fill of a
  // read-only auto-increment field through.
  uint16_t StoreFieldValue(uint8_t *record, const CVar &reference, const CVar &value, bool internal);

  // ---- Owner hooks ----
  virtual void SyncRecord() = 0;
  virtual bool IsDirectBuffer() = 0;
  virtual bool UsesNegatedFieldNumbers() = 0;
  virtual bool AtPhantomRecord() = 0;
  virtual uint8_t *RecordBuffer() = 0;
  virtual ENGHandle EngineCursor() = 0;
  virtual void ToTableChars(const char *source, char *destination, int32_t count) = 0;
  virtual void FromTableChars(const char *source, char *destination, int32_t count) = 0;
  virtual bool NeedsCharConversion() = 0;
  virtual uint16_t OwnerSlot() = 0;
  virtual const EngineFieldDescriptor *FieldDescriptor(uint16_t number) = 0;
  virtual uint16_t WriteBlobValue(const CVar &value, const CVar &reference) = 0;
  virtual int32_t ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) = 0;
  virtual uint16_t GetBlobSize(const CVar &reference, uint32_t &size) = 0;
  virtual bool IsBlobOpen(const CVar &reference) = 0;

 private:
  // The engine's field number for this owner: number + 1, negated in a
  // transfer mode.
  int16_t EngineFieldNumber(const FieldRefParts &parts);
  // The prologue of the typed reads: true when the read is answered with
  // the blank value (at the phantom record or while probing keys).
  bool ReadsBlank(const CVar &reference, const FieldRefParts &parts);
  // EngineGetFieldValue into `value`; false on an engine failure, and with
  // `blank` set when the engine reports the value blank (the mark is set).
  bool ReadEngineValue(const CVar &reference, const FieldRefParts &parts, void *value, bool &blank);
  uint16_t StoreDirect(uint8_t *record, const FieldRefParts &parts, const CVar &value);
};

// The field's value in the owner's current record as a script value: a
// string, date, logical, number, time or timestamp, or the blank of its
// type; a BLOB field answers its reference itself.
void FieldValueOf(CXenoField &owner, const CVar &reference, CVar &cell);
// The blank value of the field's kind, read from no row: what a field gives
// where its rowset has no row and the caller asked for no error.
void BlankFieldValueOf(const CVar &reference, CVar &cell);

// The value's text as a store takes it: a string's bytes, or the text of a
// character or BLOB field reference read through its owner, at most `width`.
std::string StoreTextOf(const CVar &value, int32_t width);
// The engine date of a day number; false for the blank day.
bool EngineDateOfDay(int32_t dayNumber, int32_t &date);
// The day number of an engine date; `ok` false (and the blank day) when the
// engine cannot decode it.
int32_t DayOfEngineDate(int32_t date, bool &ok);
// The day and milliseconds a date-kind value holds.
DatePair DatePairOfValue(const CVar &value);

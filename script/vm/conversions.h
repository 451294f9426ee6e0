// Value conversions: opcode handlers and native built-ins never read a cell's
// payload themselves; they ask for it as a number, a logical, a date or a
// string here. A table field reference is read through the table layer, a
// blank or null value sets the null-seen flag (the arithmetic turns such
// operands into blank results), and a value of the wrong kind raises error
// 163 naming the kind that was expected. The helpers with which native
// built-ins read their arguments and push their results are here too.
#pragma once

#include "foundation/var.h"

#include <cstdint>
#include <string>
#include <string_view>

// Set by every conversion that meets a blank or null value; callers clear it
// before converting and test it afterwards.
extern int32_t NullSeen;

// The memo-length mode: 0 normally; 1 while the length of a memo field is
// not allowed (error 32); 2 while memo fields count as 254 characters. The
// table layer sets it while it builds keys and expressions, and text
// built-ins that would change a key's width (the trims) leave texts alone
// while it is set.
extern int32_t MemoLengthMode;

// Compiler message texts that type error 163 carries.
constexpr int kExpectNumeric = 130;
constexpr int kExpectString = 131;
constexpr int kExpectLogical = 132;
constexpr int kExpectDate = 133;
constexpr int kExpectElements = 134;
constexpr int kExpectObject = 136;
constexpr int kExpectFunction = 137;
constexpr int kExpectPointer = 138;
constexpr int kExpectCodeBlock = 139;
constexpr int kExpectTime = 149;
constexpr int kExpectDateTime = 150;

// ---- Conversions (the cell is left as it was) ----
int32_t ValueToInt32(const CVar &cell);
int16_t ValueToInt16(const CVar &cell);
long double ValueToFloat(const CVar &cell);
int ValueToLogical(const CVar &cell);
int32_t ValueToDate(const CVar &cell);
int32_t ValueToTime(const CVar &cell);
DatePair ValueToDateTime(const CVar &cell);
ISupports *ValueToObject(const CVar &cell);
// The cell made a string in place: a character or memo field is read into
// it; numbers are not turned into text here.
CVar &ValueToString(CVar &cell);
const char *ValueToStringData(CVar &cell);
// The text of a value, read through a copy so the cell itself is unchanged.
std::string ValueToText(const CVar &cell);
// The length in characters of a string or a character or memo field. A
// character field of the kind a key reads counts its width while the
// memo-length mode is set; a memo field then raises 32 (mode 1) or counts
// 254 (mode 2).
int32_t ValueLength(const CVar &cell);
// A numeric field reference changed in place into its number (or numeric
// blank); numbers and numeric blanks stay. Error 163 for other values.
CVar &NumericOperand(CVar &cell);
// The cell to read for a value: a member reference fetched into the scratch
// result cell (not to be released by the caller), a name reference's
// variable, or the cell itself.
CVar *ResolveValueRef(CVar &cell);
// The text read as a value of the template's kind (a field's kind, width and
// decimals, or a value's): strings point at the text without owning it;
// dates, times and numbers are converted; `out` (a fresh cell) is left alone
// for a template of any other kind.
void TextToTypedValue(const char *text, CVar &out, const CVar &templ);
// The field reference of a name as the table of a work area (from 0) sees
// it; error 25 with the name when it has none.
CVar FindFieldByName(int16_t nameId, uint16_t workArea);
// The same field's value copied into `out`.
void FieldValueByName(int16_t nameId, uint16_t workArea, CVar &out);

// ---- Pop and convert the top ----
int16_t PopInt16();
int32_t PopInt32();
long double PopFloat();
int PopLogical();
int32_t PopDate();
int32_t PopTime();
DatePair PopDateTime();
// A number cell (32, 33, or the numeric blanks 50 and 51, which set
// null-seen); a numeric field is read. Others raise 163 with 130.
CVar PopNumeric();

// ---- Arguments of native built-ins ----
int16_t ArgInt16();
int32_t ArgInt32();
long double ArgFloat();
int ArgLogical();
int32_t ArgDate();
int32_t ArgTime();
const char *ArgText();
CVar &ArgString();
CVar ArgNumeric();
// The text a built-in reads from an argument cell: a string's text and
// length (NUL bytes included), a character or memo field's text; any other
// value raises 163. The view lasts until the next field is read.
std::string_view ArgumentText(const CVar &cell);

// ---- Results ----
// The cell takes the object without adding a reference.
void PushObject(ISupports *object);
void PushLogical(int b);
void PushInt(int32_t n);
void PushFloat(long double x);
// The scratch result cell's payload pushed as a value of its own: its first
// word as an integer, its number, the day, milliseconds or both of its date
// record as a new date, a copy of the first n characters of its text as an
// owned string, or its first word with `second` as a pointer pair (the pair
// takes over the block the built-in left there).
void PushIntFromScratch();
void PushFloatFromScratch();
void PushDateFromScratch();
void PushTimeFromScratch();
void PushDateTimeFromScratch();
void PushStringFromScratch(int32_t n);
void PushPointerPair(void *second);
// A blank of the tag (as CVar::SetBlank; 59 the null value).
void PushBlank(uint8_t tag, int32_t n);

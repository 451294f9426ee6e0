// The conversions of value cells and the argument and result helpers of
// native built-ins. Field references are read through the table layer into a
// temporary value first, so every field kind converts by the rules of the
// value it reads as.
#include "script/vm/conversions.h"

#include "foundation/compiler_messages.h"
#include "foundation/dates.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "platform/mfc/supports.h"
#include "foundation/field_reference.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/times.h"
#include "script/compiler/variable_area.h"
#include "script/vm/name_lookup.h"
#include "script/vm/value_stack.h"
#include "script/vm/work_area_names.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns value cells into native numbers, dates, texts and objects, and pushes native results back
// as cells. A conversion looks first at the cell's own tag, then for a blank of the wanted kind,
// then for a field, which is read into a temporary value and converted again; anything else raises
// a type error. The Pop and Arg helpers wrap these conversions and move the stack or the argument
// cursor only after the conversion succeeded. Blanks are reported on the side through NullSeen,
// which this code sets to 1 and does not reset, so a caller that relies on it has to clear it
// beforehand.
int32_t NullSeen = 0;
// Chooses how field lengths are answered: 0 measures the content, any other value gives a
// character field's declared width. For memos 1 raises an error and 2 answers a fixed 254.
int32_t MemoLengthMode = 0;

namespace {

// A field reference read into a value of its own; the caller releases it.
class CFieldValue {
 public:
  // The read replaces the copied reference in m_cell, so the caller's cell goes on naming the
  // field.
  explicit CFieldValue(const CVar &fieldRef) : m_cell(fieldRef) {
    if (CVar::Flags(fieldRef) & TF_MEMO)
      MemoFieldToString(m_cell);
    else
      FieldRefToValue(m_cell);
  }
  // Used as a temporary, the value lives to the end of the full expression, so the nested
  // conversion has finished before this release.
  ~CFieldValue() { CVar::Release(m_cell); }
  CFieldValue(const CFieldValue &) = delete;
  CFieldValue &operator=(const CFieldValue &) = delete;
  const CVar &Value() const { return m_cell; }

 private:
  CVar m_cell;
};

bool IsField(const CVar &cell) { return CVar::Flags(cell) & TF_FIELD; }

// A blank of the kind `kindFlags` asks for: sets null-seen.
bool IsBlankOf(const CVar &cell, uint32_t kindFlags) {
  const uint32_t flags = CVar::Flags(cell);
  // One shared kind bit is enough here. A caller that needs several bits together, as
  // ValueToDateTime does, has to test for them itself first.
  if ((flags & TF_BLANK) && (flags & kindFlags)) {
    NullSeen = 1;
    return true;
  }
  return false;
}

// The float truncated toward zero; a value that has no 32-bit integer
// becomes the integer indefinite value, as the processor's conversion does.
int32_t TruncateToInt32(long double x) {
  // Both limits are exclusive and stand for the value before truncation: -2147483648.5 still gives
  // -2147483648, while 2147483648 is out. The test is negated so that a NaN, which fails every
  // comparison, also ends up as INT32_MIN.
  if (!(x > -2147483649.0L && x < 2147483648.0L)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

constexpr uint8_t kFieldChar2 = 9;
constexpr uint8_t kFieldChar3 = 15;
constexpr uint8_t kSqlMemo = 26;
constexpr int kMemoLengthNotAllowed = 32;
constexpr int kFieldNotFound = 25;
// Integers of more digits than this leave the integer kind (the widest
// numeric field that reads as an integer).
constexpr long double kLargestFieldInteger = 99999999.0L;

// The characters a character field holds now; 0 and null-seen when blank.
int32_t CharacterFieldLength(const CVar &cell) {
  const uint16_t width = CVar::FieldWidth(cell);
  // The declared width is answered without reading the record, so null-seen stays as it was even
  // when the field is blank.
  if (MemoLengthMode) return width;
  CVar reference = cell;  // the read marks the blank bit in its reference
  std::vector<char> buffer(static_cast<size_t>(width) + 1);
  const int32_t n = GetFieldRefText(reference, buffer.data(), 0, width, 0);
  // This test has to follow the read, and has to look at the local reference, because that is
  // where the read leaves the blank bit.
  if (CVar::FieldIsBlank(reference)) {
    NullSeen = 1;
    return 0;
  }
  return n;
}

int32_t MemoFieldLength(const CVar &cell) {
  if (MemoLengthMode == 1) RaiseError(kMemoLengthNotAllowed);
  if (MemoLengthMode == 2) return 254;
  CVar reference = cell;
  // The blob is opened only for its size and freed at once; the blank test afterwards uses the
  // same local reference.
  const uint32_t size = OpenBlobField(reference, 1);
  FreeBlobField(reference);
  // An empty memo counts as null too, though its length is still returned, as 0.
  if (size == 0 || CVar::FieldIsBlank(reference)) NullSeen = 1;
  // Capped at 2147483646, so that an unsigned size beyond the signed range cannot turn negative.
  return size > INT32_MAX - 1 ? INT32_MAX - 1 : static_cast<int32_t>(size);
}

// A whole number of the text: an integer within the fields' integer range,
// else an extended real.
void SetDecimalValue(CVar &out, const char *text) {
  const long double x = std::strtold(text, nullptr);
  // 99999999 stays an integer and 100000000 becomes a float. Text without a number reads as 0.
  if (x > kLargestFieldInteger || x < -kLargestFieldInteger)
    CVar::SetFloat(out, x);
  else
    CVar::SetInt(out, static_cast<int32_t>(x));
}

bool TextMeansTrue(const char *text) {
  // Only the first character counts and blanks are not skipped, so " T" is false.
  const char first = CharToUpper(text[0]);
  return first == 'T' || first == YesLetter();
}

}  // namespace

// ---- Conversions ----

int32_t ValueToInt32(const CVar &cell) {
  switch (cell.tag) {
    case TAG_INT: return cell.w0.n;
    case TAG_FLOAT: return TruncateToInt32(CVar::GetFloat(cell));
    default: break;
  }
  if (IsBlankOf(cell, TF_NUMERIC)) return 0;
  // If the field reads as a blank number, the nested call takes the blank branch above: 0 with
  // null-seen set.
  if (IsField(cell) && (CVar::Flags(cell) & TF_NUMERIC)) return ValueToInt32(CFieldValue(cell).Value());
  RaiseTypeError(kExpectNumeric);
  return 0;
}

// Keeps the low 16 bits instead of raising: 70000 gives 4464 and 40000 gives -25536. A float
// outside the 32-bit range arrives as INT32_MIN and so gives 0.
int16_t ValueToInt16(const CVar &cell) { return static_cast<int16_t>(ValueToInt32(cell) & 0xFFFF); }

long double ValueToFloat(const CVar &cell) {
  switch (cell.tag) {
    case TAG_INT: return cell.w0.n;
    case TAG_FLOAT: return CVar::GetFloat(cell);
    default: break;
  }
  if (IsBlankOf(cell, TF_NUMERIC)) return 0;
  if (IsField(cell) && (CVar::Flags(cell) & TF_NUMERIC)) return ValueToFloat(CFieldValue(cell).Value());
  RaiseTypeError(kExpectNumeric);
  return 0;
}

int ValueToLogical(const CVar &cell) {
  if (cell.tag == TAG_LOGICAL) return cell.w0.n != 0;
  if (IsBlankOf(cell, TF_LOGICAL)) return 0;
  if (IsField(cell) && (CVar::Flags(cell) & TF_LOGICAL)) return ValueToLogical(CFieldValue(cell).Value());
  RaiseTypeError(kExpectLogical);
  return 0;
}

int32_t ValueToDate(const CVar &cell) {
  // A datetime is accepted as well; its time part is ignored, as ValueToTime ignores the day.
  if (cell.tag == TAG_DATE || cell.tag == TAG_DATETIME) return CVar::DatePairOf(cell)->day;
  if (IsBlankOf(cell, TF_DATE)) return kBlankDay;
  if (IsField(cell) && (CVar::Flags(cell) & TF_DATE)) return ValueToDate(CFieldValue(cell).Value());
  RaiseTypeError(kExpectDate);
  return kBlankDay;
}

int32_t ValueToTime(const CVar &cell) {
  if (cell.tag == TAG_TIME || cell.tag == TAG_DATETIME) return CVar::DatePairOf(cell)->ms;
  if (IsBlankOf(cell, TF_TIME)) return kBlankTime;
  if (IsField(cell) && (CVar::Flags(cell) & TF_TIME)) return ValueToTime(CFieldValue(cell).Value());
  RaiseTypeError(kExpectTime);
  return kBlankTime;
}

DatePair ValueToDateTime(const CVar &cell) {
  constexpr uint32_t kDateTime = TF_DATE | TF_TIME;
  if (cell.tag == TAG_DATETIME) return *CVar::DatePairOf(cell);
  // Both bits are required before IsBlankOf is asked, since that would accept either one; a cell
  // with only the date or only the time bit goes to the type error.
  if ((CVar::Flags(cell) & kDateTime) == kDateTime) {
    if (IsBlankOf(cell, kDateTime)) return DatePair{kBlankDay, kBlankTime};
    if (IsField(cell)) return ValueToDateTime(CFieldValue(cell).Value());
  }
  RaiseTypeError(kExpectDateTime);
  return DatePair{kBlankDay, kBlankTime};
}

ISupports *ValueToObject(const CVar &cell) {
  if (cell.tag != TAG_OBJECT) RaiseTypeError(kExpectObject);
  // The pointer is borrowed: no reference is added, so the cell must keep its object while the
  // caller uses it.
  return cell.w0.object;
}

// Works in place: a character or memo field reference is overwritten by the text it reads, and the
// result is the same cell. Blanks and nulls come back with their tags unchanged, so a caller tells
// them from text by the tag or by NullSeen.
CVar &ValueToString(CVar &cell) {
  const uint32_t flags = CVar::Flags(cell);
  if (cell.tag == TAG_STRING) return cell;
  if (cell.tag == TAG_BLANK_STRING || cell.tag == TAG_NULL) {
    NullSeen = 1;
    return cell;
  }
  if (IsField(cell) && (flags & (TF_CHARACTER | TF_MEMO))) {
    if (flags & TF_MEMO)
      MemoFieldToString(cell);
    else
      FieldRefToValue(cell);
    if (cell.tag == TAG_BLANK_STRING) NullSeen = 1;
    return cell;
  }
  RaiseTypeError(kExpectString);
  return cell;
}

// The pointer leads into the cell's own text, so it must not be used after the cell is released or
// changed.
const char *ValueToStringData(CVar &cell) { return CVar::TextRecordOf(ValueToString(cell))->text; }

std::string ValueToText(const CVar &cell) {
  CVar copy;
  CVar::Init(copy);
  // ValueToString may overwrite its cell, so it works on a copy and the caller's cell stays a
  // field reference. The copy is released by hand on both ways out.
  CVar::Assign(cell, copy);
  try {
    // The string is built without a length and therefore ends at the first zero byte; ArgumentText
    // goes by the recorded length instead.
    std::string text = ValueToStringData(copy);
    CVar::Release(copy);
    return text;
  } catch (...) {
    CVar::Release(copy);
    throw;
  }
}

int32_t ValueLength(const CVar &cell) {
  switch (cell.tag) {
    case TAG_STRING: return CVar::TextRecordOf(cell)->length;
    case TAG_BLANK_STRING:
    // A blank or null still has a length, which is returned along with null-seen.
    case TAG_NULL: NullSeen = 1; return CVar::TextRecordOf(cell)->length;
    case TAG_FIELD_CHAR: return CharacterFieldLength(cell);
    case TAG_FIELD_MEMO:
    case kSqlMemo: return MemoFieldLength(cell);
    case kFieldChar2:
    case kFieldChar3:
    // These kinds answer their declared width without a read, whatever MemoLengthMode says.
    case TAG_SQL_CHAR: return CVar::FieldWidth(cell);
    default: RaiseTypeError(kExpectString); return 0;
  }
}

CVar &NumericOperand(CVar &cell) {
  const uint32_t flags = CVar::Flags(cell);
  if (!(flags & TF_NUMERIC)) RaiseTypeError(kExpectNumeric);
  // The field reference is replaced in the caller's cell. A numeric blank passes through as a
  // blank, which NumberOf then detects by its tag.
  if (IsField(cell)) FieldRefToValue(cell);
  return cell;
}

// Gives the cell itself when it already holds a plain value. A member's value is put in the shared
// scratch cell, so that result lasts only until the scratch cell is next written.
CVar *ResolveValueRef(CVar &cell) {
  if (cell.tag == TAG_OBJECT && cell.w12.obj.member != 0) {
    CVar *scratch = ScratchResultCell();
    CVar copy = cell;
    // The plain copy needs a reference of its own to balance the release below; without it the
    // caller's cell would lose its object.
    CVar::AddRefOwned(copy);
    FetchMemberValue(copy);
    CVar::Assign(copy, *scratch);
    CVar::Release(copy);
    return scratch;
  }
  if (cell.tag == TAG_NAMEREF) return ResolveNameReference(cell);
  return &cell;
}

// Only the template's tag, width and decimals matter, not its value. A tag with no case leaves
// `out` untouched.
void TextToTypedValue(const char *text, CVar &out, const CVar &templ) {
  switch (templ.tag) {
    case TAG_FIELD_CHAR: case kFieldChar2: case kFieldChar3: case TAG_SQL_CHAR: case TAG_STRING:
    case TAG_BLANK_STRING:
      CVar::SetStringRef(out, text, static_cast<int32_t>(std::strlen(text)));
      return;
    case TAG_FIELD_DATE: case 24: case TAG_DATE: case TAG_BLANK_DATE:
      CVar::SetDateConst(out, ParseDateText(text));
      return;
    case TAG_FIELD_LOGICAL: case 23: case TAG_LOGICAL: case TAG_BLANK_LOGICAL:
      CVar::SetLogical(out, TextMeansTrue(text));
      return;
    case 5: case 6: case 12: case 13:
      SetDecimalValue(out, text);
      return;
    case 7: case 8: case 21: case 22:
      // Eight digits, at most 99999999, always fit a 32-bit integer; wider fields and fields with
      // decimals become floats.
      if (CVar::FieldWidth(templ) <= 8 && CVar::FieldDecimals(templ) == 0)
        CVar::SetInt(out, static_cast<int32_t>(std::strtol(text, nullptr, 10)));
      else
        CVar::SetFloat(out, std::strtold(text, nullptr));
      return;
    case TAG_FIELD_TIME: case TAG_TIME: case TAG_BLANK_TIME:
      CVar::SetTimeConst(out, ParseTimeText(text));
      return;
    case TAG_FIELD_TIMESTAMP: case TAG_DATETIME: case TAG_BLANK_DATETIME: {
      const DatePair pair = ParseDateTimeText(text);
      CVar::SetDateTimeConst(out, pair.day, pair.ms);
      return;
    }
    case TAG_INT: case TAG_BLANK_INT:
      // The limit is on characters, not digits: a sign or leading blanks count, so "-12345678" has
      // nine and becomes a float.
      if (std::strlen(text) <= 8)
        CVar::SetInt(out, static_cast<int32_t>(std::strtol(text, nullptr, 10)));
      else
        CVar::SetFloat(out, std::strtold(text, nullptr));
      return;
    case TAG_FLOAT: case TAG_BLANK_FLOAT:
      CVar::SetFloat(out, std::strtold(text, nullptr));
      return;
    default: return;
  }
}

CVar FindFieldByName(int16_t nameId, uint16_t workArea) {
  CVar reference;
  CVar::Init(reference);
  if (!WorkAreaNames().FindAreaField(nameId, workArea, reference)) RaiseErrorText(kFieldNotFound, NameText(nameId));
  return reference;
}

void FieldValueByName(int16_t nameId, uint16_t workArea, CVar &out) {
  CVar::Assign(FindFieldByName(nameId, workArea), out);
}

// ---- Pop and convert ----

namespace {
template <typename T, T (*Convert)(const CVar &)>
T PopConverted() {
  // Converted before the drop, because the conversion reads the cell. If it raises, the operand is
  // still on the stack.
  T value = Convert(Top());
  DropTop();
  return value;
}
}  // namespace

int16_t PopInt16() { return PopConverted<int16_t, ValueToInt16>(); }
int32_t PopInt32() { return PopConverted<int32_t, ValueToInt32>(); }
long double PopFloat() { return PopConverted<long double, ValueToFloat>(); }
int PopLogical() { return PopConverted<int, ValueToLogical>(); }
int32_t PopDate() { return PopConverted<int32_t, ValueToDate>(); }
int32_t PopTime() { return PopConverted<int32_t, ValueToTime>(); }
DatePair PopDateTime() { return PopConverted<DatePair, ValueToDateTime>(); }

namespace {
CVar NumberOf(CVar &cell) {
  NumericOperand(cell);
  // After the field read, a numeric cell that is neither integer nor float is taken as a blank.
  if (cell.tag != TAG_INT && cell.tag != TAG_FLOAT) NullSeen = 1;
  return cell;  // numbers and numeric blanks hold no reference
}
}  // namespace

CVar PopNumeric() {
  const CVar number = NumberOf(Top());
  DropTop();
  return number;
}

// ---- Arguments ----

namespace {
template <typename T, T (*Convert)(const CVar &)>
T ArgConverted() {
  InterpreterRegisters &r = Registers();
  // Each call uses up one argument cell, so a built-in must read its arguments in order, once
  // each, and no more than it was passed. The cursor stays put when the conversion raises.
  T value = Convert(*r.argCursor);
  ++r.argCursor;
  return value;
}
}  // namespace

int16_t ArgInt16() { return ArgConverted<int16_t, ValueToInt16>(); }
int32_t ArgInt32() { return ArgConverted<int32_t, ValueToInt32>(); }
long double ArgFloat() { return ArgConverted<long double, ValueToFloat>(); }
int ArgLogical() { return ArgConverted<int, ValueToLogical>(); }
int32_t ArgDate() { return ArgConverted<int32_t, ValueToDate>(); }
int32_t ArgTime() { return ArgConverted<int32_t, ValueToTime>(); }

CVar &ArgString() {
  // The argument cell itself is converted, so the returned reference and ArgText's pointer last
  // only as long as that cell keeps its value.
  CVar &cell = ValueToString(*Registers().argCursor);
  ++Registers().argCursor;
  return cell;
}

const char *ArgText() { return CVar::TextRecordOf(ArgString())->text; }

CVar ArgNumeric() {
  InterpreterRegisters &r = Registers();
  // Integer and float stay distinct here, unlike with ArgFloat, and the argument cell itself is
  // changed when it held a field.
  const CVar number = NumberOf(*r.argCursor);
  ++r.argCursor;
  return number;
}

// ---- Results ----

namespace {
// A fresh top cell that holds nothing for a setter to release.
CVar &PushEmptyCell() {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_LOGICAL;
  cell->marks = 0;
  cell->readOnly = 0;
  return *cell;
}
const DatePair &ScratchDate() { return *CVar::DatePairOf(*static_cast<const CVar *>(ScratchResultCell())); }
}  // namespace

void PushObject(ISupports *object) {
  CVar *cell = PushValueSlot();
  // The pointer is stored without an AddRef here, so the caller has to supply the reference the
  // cell holds.
  cell->w0.object = object;
  cell->w12.obj.dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  // Member 0 means the object itself; ResolveValueRef fetches a member's value for any other
  // number.
  cell->w12.obj.member = 0;
  cell->record = nullptr;
  cell->tag = TAG_OBJECT;
  cell->marks = 0;
  cell->readOnly = 0;
}

void PushLogical(int b) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_LOGICAL;
  // Any nonzero value is stored as 1.
  cell->w0.n = b ? 1 : 0;
  cell->marks = 0;
  cell->readOnly = 0;
}

void PushInt(int32_t n) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_INT;
  cell->w0.n = n;
  cell->marks = 0;
  cell->readOnly = 0;
}

void PushFloat(long double x) { CVar::SetFloat(PushEmptyCell(), x); }

// The scratch cell's tag is not checked, here or in the helpers below that read it, so it must
// already hold a value of the matching kind.
void PushIntFromScratch() { PushInt(ScratchResultCell()->w0.n); }

void PushFloatFromScratch() { PushFloat(CVar::GetFloat(*ScratchResultCell())); }

void PushDateFromScratch() { CVar::SetDate(PushEmptyCell(), ScratchDate().day); }

void PushTimeFromScratch() { CVar::SetTime(PushEmptyCell(), ScratchDate().ms); }

void PushDateTimeFromScratch() {
  // The pair is copied out before the push, so both halves come from one reading of the scratch
  // cell.
  const DatePair pair = ScratchDate();
  CVar::SetDateTime(PushEmptyCell(), pair.day, pair.ms);
}

void PushStringFromScratch(int32_t n) {
  // The length is the caller's `n`, not the one in the scratch record, so `n` must not exceed the
  // text held there.
  CVar::SetString(PushEmptyCell(), CVar::TextRecordOf(*static_cast<const CVar *>(ScratchResultCell()))->text, n);
}

void PushPointerPair(void *second) { CVar::SetPointerPair(PushEmptyCell(), ScratchResultCell()->w0.block, second); }

void PushBlank(uint8_t tag, int32_t n) { CVar::SetBlank(PushEmptyCell(), tag, n); }

// The view points into the cell's record and is valid only while the cell keeps its text. Unlike
// ValueLength, the text branch does not set null-seen for a null.
std::string_view ArgumentText(const CVar &cell) {
  if (CVar::IsStringTag(cell.tag) || cell.tag == TAG_NULL) {
    const TextRecord *record = CVar::TextRecordOf(cell);
    if (!record->text || record->length <= 0) return {};
    return {record->text, static_cast<size_t>(record->length)};
  }
  return CVar::GetText(cell);  // fields; any other value raises 163
}

// The conversions of value cells and the argument and result helpers of
// native built-ins. Field references are read through the table layer into a
// temporary value first, so every field kind converts by the rules of the
// value it reads as.
#include "script/vm/conversions.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"
#include "script/compiler/variable_area.h"
#include "script/vm/name_lookup.h"
#include "script/vm/value_stack.h"

#include <cmath>
#include <cstring>

int32_t NullSeen = 0;
int32_t MemoLengthMode = 0;

namespace {

// A field reference read into a value of its own; the caller releases it.
class CFieldValue {
 public:
  explicit CFieldValue(const CVar &fieldRef) : m_cell(fieldRef) {
    if (CVar::Flags(fieldRef) & TF_MEMO)
      MemoFieldToString(m_cell);
    else
      FieldRefToValue(m_cell);
  }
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
  if ((flags & TF_BLANK) && (flags & kindFlags)) {
    NullSeen = 1;
    return true;
  }
  return false;
}

// The float truncated toward zero; a value that has no 32-bit integer
// becomes the integer indefinite value, as the processor's conversion does.
int32_t TruncateToInt32(long double x) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) return INT32_MIN;
  return static_cast<int32_t>(x);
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
  if (IsField(cell) && (CVar::Flags(cell) & TF_NUMERIC)) return ValueToInt32(CFieldValue(cell).Value());
  RaiseTypeError(kExpectNumeric);
  return 0;
}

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
  if ((CVar::Flags(cell) & kDateTime) == kDateTime) {
    if (IsBlankOf(cell, kDateTime)) return DatePair{kBlankDay, kBlankTime};
    if (IsField(cell)) return ValueToDateTime(CFieldValue(cell).Value());
  }
  RaiseTypeError(kExpectDateTime);
  return DatePair{kBlankDay, kBlankTime};
}

ISupports *ValueToObject(const CVar &cell) {
  if (cell.tag != TAG_OBJECT) RaiseTypeError(kExpectObject);
  return cell.w0.object;
}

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

const char *ValueToStringData(CVar &cell) { return CVar::TextRecordOf(ValueToString(cell))->text; }

std::string ValueToText(const CVar &cell) {
  CVar copy;
  CVar::Init(copy);
  CVar::Assign(cell, copy);
  try {
    std::string text = ValueToStringData(copy);
    CVar::Release(copy);
    return text;
  } catch (...) {
    CVar::Release(copy);
    throw;
  }
}

int32_t ValueLength(const CVar &cell) {
  if (cell.tag == TAG_STRING) return CVar::TextRecordOf(cell)->length;
  if (cell.tag == TAG_BLANK_STRING || cell.tag == TAG_NULL) {
    NullSeen = 1;
    return CVar::TextRecordOf(cell)->length;
  }
  const uint32_t flags = CVar::Flags(cell);
  if (IsField(cell) && (flags & (TF_CHARACTER | TF_MEMO))) {
    CFieldValue value(cell);
    return ValueLength(value.Value());
  }
  RaiseTypeError(kExpectString);
  return 0;
}

CVar &NumericOperand(CVar &cell) {
  const uint32_t flags = CVar::Flags(cell);
  if (!(flags & TF_NUMERIC)) RaiseTypeError(kExpectNumeric);
  if (IsField(cell)) FieldRefToValue(cell);
  return cell;
}

CVar *ResolveValueRef(CVar &cell) {
  if (cell.tag == TAG_OBJECT && cell.w12.obj.member != 0) {
    CVar *scratch = ScratchResultCell();
    CVar copy = cell;
    CVar::AddRefOwned(copy);
    FetchMemberValue(copy);
    CVar::Assign(copy, *scratch);
    CVar::Release(copy);
    return scratch;
  }
  if (cell.tag == TAG_NAMEREF) return ResolveNameReference(cell);
  return &cell;
}

// ---- Pop and convert ----

namespace {
template <typename T, T (*Convert)(const CVar &)>
T PopConverted() {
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

// ---- Arguments ----

namespace {
template <typename T, T (*Convert)(const CVar &)>
T ArgConverted() {
  InterpreterRegisters &r = Registers();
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
  CVar &cell = ValueToString(*Registers().argCursor);
  ++Registers().argCursor;
  return cell;
}

const char *ArgText() { return CVar::TextRecordOf(ArgString())->text; }

// ---- Results ----

void PushObject(ISupports *object) {
  CVar *cell = PushValueSlot();
  cell->w0.object = object;
  cell->w12.obj.dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  cell->w12.obj.member = 0;
  cell->record = nullptr;
  cell->tag = TAG_OBJECT;
  cell->marks = 0;
  cell->readOnly = 0;
}

void PushLogical(int b) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_LOGICAL;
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

void PushFloat(long double x) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_LOGICAL;  // holds nothing for SetFloat to release
  cell->marks = 0;
  cell->readOnly = 0;
  CVar::SetFloat(*cell, x);
}

void PushBlank(uint8_t tag, int32_t n) {
  CVar *cell = PushValueSlot();
  cell->tag = TAG_LOGICAL;
  cell->marks = 0;
  cell->readOnly = 0;
  CVar::SetBlank(*cell, tag, n);
}

std::string_view ArgumentText(const CVar &cell) {
  if (CVar::IsStringTag(cell.tag) || cell.tag == TAG_NULL) {
    const TextRecord *record = CVar::TextRecordOf(cell);
    if (!record->text || record->length <= 0) return {};
    return {record->text, static_cast<size_t>(record->length)};
  }
  return CVar::GetText(cell);  // fields; any other value raises 163
}

// The operator handlers. They work on the operand cells in place: a result
// replaces the left operand, the right one is dropped.
#include "script/vm/operators.h"

#include "foundation/kept_raise.h"
#include "foundation/math_error.h"
#include "foundation/res_string.h"
#include "foundation/value_text.h"
#include "foundation/dispatch.h"
#include "platform/win32/nls/compare_string.h"
#include "foundation/field_reference.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/concatenation.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The text of error 164 for a negative base with a fractional exponent.
constexpr UINT kIdNegativeRoot = 20567;
// Floats compare on this many significant digits.
constexpr int kComparePrecision = 15;

uint32_t FlagsOf(const CVar &cell) { return CVar::Flags(cell); }
bool IsNumeric(const CVar &cell) { return FlagsOf(cell) & TF_NUMERIC; }
bool IsBlank(const CVar &cell) { return FlagsOf(cell) & TF_BLANK; }
bool OperatorsIsField(const CVar &cell) { return FlagsOf(cell) & TF_FIELD; }

// A float result: an operation that overflowed or failed gives the overflow
// value.
long double CheckedFloat(long double x) { return std::isfinite(x) ? x : kMathErrorValue; }

// Replaces the left operand (holding nothing) by an integer or float and
// drops the right one.
void ResultInt(CVar &left, int32_t n) {
  // The left cell's old content goes before the tag and number are overwritten. Whatever is needed
  // from the right operand must have been read by now, because DropTop removes it.
  CVar::Release(left);
  left.tag = TAG_INT;
  left.w0.n = n;
  DropTop();
}

void ResultFloat(CVar &left, long double x) {
  CVar::SetFloat(left, x);
  DropTop();
}

// A blank result of the tag (59: the null value).
void ResultBlank(CVar &left, uint8_t tag) {
  CVar::SetBlank(left, tag, 0);
  DropTop();
}

// An integer result of a bitwise operator: a float outside +-99,999,999.
void ResultBitwise(CVar &left, int64_t n) {
  // The int64_t parameter lets an unsigned shift result arrive unchanged. 1 << 26 = 67,108,864
  // stays an integer, while 1 << 27 = 134,217,728 passes the limit and becomes a float.
  if (n >= -kIntegerResultLimit && n <= kIntegerResultLimit)
    ResultInt(left, static_cast<int32_t>(n));
  else
    ResultFloat(left, static_cast<long double>(n));
}

// The blank rule of - * and %: a blank left operand gives its own blank (the
// null value when the right one is null); a blank right operand gives its.
bool BlankOperands(CVar &left, const CVar &right) {
  // A return of true means the operator is finished: the result is in the left cell and the right
  // one is dropped, so the caller must return without touching either. Field cells have to be
  // replaced by their values beforehand, since only the cell's own flags and tag are looked at.
  if (IsBlank(left)) {
    ResultBlank(left, right.tag == TAG_NULL ? static_cast<uint8_t>(TAG_NULL) : left.tag);
    return true;
  }
  if (IsBlank(right)) {
    ResultBlank(left, right.tag);
    return true;
  }
  return false;
}

// ---- Comparison helpers ----

int Sign(long double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

}  // namespace

int CompareFloatsInFull(long double a, long double b) {
  if (a == b) return 0;  // the same digits: no need to print them
  // Zero is settled before the digit comparison, which ranks by decimal exponent: 0 prints with
  // exponent 0 and 0.00001 with -5, so zero would come out as the larger.
  if (a == 0 || b == 0) {
    if (a == 0 && b == 0) return 0;
    return a == 0 ? -Sign(b) : Sign(a);
  }
  if (Sign(a) != Sign(b)) return a < b ? -1 : 1;
  // Rounding to 15 digits moves a value by less than 1e-14 of it and keeps
  // the order, so values further apart than that are ordered as they stand;
  // only near neighbours need their digits.
  const long double larger = std::max(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) > larger * 1e-13L) return a < b ? -1 : 1;
  char da[48], db[48];
  // Fourteen decimals after the leading digit make 15 significant digits. 0.1 + 0.2 and 0.3 both
  // print as 3.00000000000000e-01 and so compare equal. The magnitudes are printed without sign,
  // and the last line turns the order round for negative values.
  std::snprintf(da, sizeof da, "%.*Le", kComparePrecision - 1, std::fabs(a));
  std::snprintf(db, sizeof db, "%.*Le", kComparePrecision - 1, std::fabs(b));
  const int ea = std::atoi(std::strchr(da, 'e') + 1);
  const int eb = std::atoi(std::strchr(db, 'e') + 1);
  // Exponents decide first because text order fails across a power of ten: 9.99999999999999 has
  // exponent 0 and 10 has exponent 1, so the first is less although its text begins with the
  // larger digit. With equal exponents, 16 characters are compared: 15 digits and the decimal
  // point.
  int order = ea != eb ? (ea < eb ? -1 : 1) : std::strncmp(da, db, kComparePrecision + 1);
  order = order < 0 ? -1 : (order > 0 ? 1 : 0);
  return a < 0 ? -order : order;
}

namespace {

int CompareNumbers(CVar &left, CVar &right) {
  // The field reference gives way to its value first, so that the blank tests below see the
  // value's flags. Two blanks are equal, and a blank against a number is unordered.
  if (OperatorsIsField(left)) FieldRefToValue(left);
  if (OperatorsIsField(right)) FieldRefToValue(right);
  if (IsBlank(left)) return IsBlank(right) ? kCompareEqual : kCompareUnordered;
  if (IsBlank(right)) return kCompareUnordered;
  return ComparePlainNumbers(left, right);
}

// The collation order of two counted texts; of two texts that collate equal
// the longer one is less.
int CompareTexts(const char *a, int32_t na, const char *b, int32_t nb) {
  const int result = CompareStringA(LOCALE_USER_DEFAULT, 0, a ? a : "", na, b ? b : "", nb);
  if (result == CSTR_LESS_THAN) return -1;
  if (result == CSTR_GREATER_THAN) return 1;
  const int32_t difference = nb - na;
  return difference < 0 ? -1 : (difference > 0);
}

int CompareStrings(CVar &left, CVar &right) {
  ValueToString(left);
  ValueToString(right);
  // NullSeen gathers what both conversions met. The helpers here do not clear it themselves but
  // rely on CompareTopValues having done so before the first conversion.
  if (NullSeen) return kCompareUnordered;
  const TextRecord *a = CVar::TextRecordOf(left);
  const TextRecord *b = CVar::TextRecordOf(right);
  return CompareTexts(a->text, a->length, b->text, b->length);
}

int CompareDays(CVar &left, CVar &right) {
  const int32_t a = ValueToDate(left);
  const int32_t b = ValueToDate(right);
  if (NullSeen) return kCompareUnordered;
  if (a != b) return a < b ? -1 : 1;
  // On the same day a right operand with a time after midnight is the later one: day 100 against
  // day 100 with 1 ms gives -1. The left operand counts by its day alone.
  if (right.tag == TAG_DATETIME && CVar::DatePairOf(right)->ms > 0) return -1;
  return 0;
}

DatePair AsDateTime(const CVar &cell) {
  // A value that is not both date and time takes part as midnight of its day, so a date equals a
  // datetime of that day whose ms is 0.
  if ((FlagsOf(cell) & (TF_DATE | TF_TIME)) == (TF_DATE | TF_TIME)) return ValueToDateTime(cell);
  return DatePair{ValueToDate(cell), 0};
}

int CompareDateTimes(CVar &left, CVar &right) {
  const DatePair a = AsDateTime(left);
  const DatePair b = AsDateTime(right);
  if (NullSeen) return kCompareUnordered;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return a.ms < b.ms ? -1 : (a.ms > b.ms);
}

[[noreturn]] void RaiseTypeNamed(const CVar &cell) {
  RaiseStatementError(163, GetValueTypeName(cell, false).c_str());
}

// Two values that are not both numbers, by the left one's kind.
int CompareOthers(CVar &left, CVar &right) {
  // CompareTopValues sends only left operands without the numeric flag here. The left tag picks
  // the conversion for both sides, so swapping the operands can change how they are compared, or
  // which type error is raised.
  switch (left.tag) {
    case TAG_DATE:
    case 2:
    case 24:
      if (left.tag == TAG_DATE && right.tag == TAG_DATE) {
        const int32_t a = CVar::DatePairOf(left)->day, b = CVar::DatePairOf(right)->day;
        return a < b ? -1 : (a > b);
      }
      return CompareDays(left, right);
    case TAG_STRING:
    case 1: case 3: case 9: case 15: case 25: case 26:
      return CompareStrings(left, right);
    case TAG_LOGICAL:
    case 4: case 23: {
      const int a = ValueToLogical(left);
      const int b = ValueToLogical(right);
      if (NullSeen) return kCompareUnordered;
      // The difference serves directly as the comparison code, which needs both values to be 0 or
      // 1: false against true gives 0 - 1 = -1, less.
      return a - b;
    }
    case TAG_DATETIME:
    case TAG_FIELD_TIMESTAMP:
      return CompareDateTimes(left, right);
    case TAG_TIME:
    case TAG_FIELD_TIME: {
      if (right.tag == TAG_NULL) return kCompareUnordered;
      if (right.tag == TAG_DATETIME || right.tag == TAG_FIELD_TIMESTAMP) RaiseTypeNamed(left);
      const int32_t a = ValueToTime(left);
      const int32_t b = ValueToTime(right);
      if (NullSeen) return kCompareUnordered;
      return a < b ? -1 : (a > b);
    }
    case TAG_POINTER_PAIR:
      if (right.tag == TAG_NULL || right.tag == TAG_BLANK_POINTER_PAIR) return kCompareUnordered;
      if (right.tag != TAG_POINTER_PAIR) RaiseStatementTypeError(kExpectPointer);
      // Pointers have no order, only identity: both parts must match for equality, and everything
      // else is unordered.
      return left.w0.block == right.w0.block && left.w12.second == right.w12.second ? 0 : kCompareUnordered;
    case TAG_FUNCTION:
    case TAG_BLANK_FUNCTION:
      if (right.tag == TAG_FUNCTION) {
        if (left.tag == TAG_BLANK_FUNCTION) return kCompareUnordered;
        // Only the low 16 bits of the function number count, along with the identity of the bound
        // object. The same function bound to two objects is therefore not equal.
        return (left.w0.n & 0xFFFF) == (right.w0.n & 0xFFFF) && left.w12.bound.object == right.w12.bound.object ? 0
                                                                                                              : 1;
      }
      if (right.tag == TAG_NULL || right.tag == TAG_BLANK_FUNCTION)
        return left.tag == TAG_BLANK_FUNCTION ? 0 : kCompareUnordered;
      RaiseStatementTypeError(kExpectFunction);
    case TAG_OBJECT:
    case TAG_BLANK:
      if (right.tag == TAG_OBJECT) {
        if (left.tag == TAG_BLANK) return kCompareUnordered;
        return left.w0.object == right.w0.object ? 0 : kCompareUnordered;
      }
      if (right.tag == TAG_NULL || right.tag == TAG_BLANK) return left.tag == TAG_BLANK ? 0 : kCompareUnordered;
      RaiseStatementTypeError(kExpectObject);
    case TAG_CODEBLOCK:
      if (right.tag == TAG_CODEBLOCK) return left.w0.codeRef == right.w0.codeRef ? 0 : 1;
      if (right.tag == TAG_NULL) return kCompareUnordered;
      RaiseStatementTypeError(kExpectCodeBlock);
    default:
      break;
  }
  // From here on the left operand is a blank whose tag has no case above. It must share a type
  // class with the right operand, or be a blank pointer pair facing a pointer or null; otherwise
  // the type error is raised. Blank against blank is then equal, and blank against a value
  // unordered.
  if (!IsBlank(left)) RaiseTypeNamed(left);
  const uint32_t classes = TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE | TF_TIME | TF_CODE | TF_OBJECT;
  const bool pointers = left.tag == TAG_BLANK_POINTER_PAIR &&
                        (right.tag == TAG_BLANK_POINTER_PAIR || right.tag == TAG_NULL || right.tag == TAG_POINTER_PAIR);
  if (!pointers && !(FlagsOf(left) & FlagsOf(right) & classes)) RaiseTypeNamed(left);
  if (OperatorsIsField(right)) FieldRefToValue(right);
  return IsBlank(right) ? kCompareEqual : kCompareUnordered;
}

// Reads what an assignment target designates: a variable cell or a member.
class CAssignTarget {
 public:
  // Works on its own value cell, so conversions made on Value() do not reach the target until
  // Store is called. It also keeps a reference to the stack cell holding the target, so Store must
  // run before that cell is dropped.
  explicit CAssignTarget(CVar &ref) : m_ref(ref) {
    CVar::Init(m_value);
    if (ref.tag == TAG_REFERENCE) {
      CVar::Assign(*ref.w0.cell, m_value);
    } else if (ref.tag == TAG_OBJECT && ref.w12.obj.member) {
      ref.w12.obj.dispatch->GetValue(ref.w12.obj.member, m_value);
    } else {
      RaiseStatementTypeError(kExpectNumeric);
    }
  }
  ~CAssignTarget() { CVar::Release(m_value); }
  CAssignTarget(const CAssignTarget &) = delete;
  CAssignTarget &operator=(const CAssignTarget &) = delete;

  CVar &Value() { return m_value; }
  // Stores the value through the reference (a member with its owner's
  // PutValue).
  void Store(const CVar &value) { CVar::Assign(value, m_ref); }

 private:
  CVar &m_ref;
  CVar m_value;
};

// Drops the value and the target reference; with `keep` pushes `result`,
// whose reference the stack takes over.
void FinishAssignment(uint16_t keep, CVar &result) {
  DropTop();
  DropTop();
  if (keep) {
    *PushValueSlot() = result;
    // The cell was copied bit by bit into the stack slot, without counting a new reference.
    // Emptying the caller's cell keeps its later Release from giving up the reference the stack
    // now owns.
    CVar::Init(result);
  }
}

}  // namespace

// ---- Arithmetic ----

void AddTop() {
  CVar &left = Below(1);
  CVar &right = Top();
  // One operand without the numeric flag is enough to make this a concatenation. Concatenate gets
  // both cells before any field or blank handling has touched them.
  if (!IsNumeric(left) || !IsNumeric(right)) {
    Concatenate(left, right);
    return;
  }
  if (OperatorsIsField(left)) FieldRefToValue(left);
  if (OperatorsIsField(right)) FieldRefToValue(right);
  if (BlankOperands(left, right)) return;
  if (left.tag == TAG_INT && right.tag == TAG_INT) {
    int32_t sum;
    // A sum that leaves the 32-bit range continues as a float instead of wrapping: 2147483647 + 1
    // gives 2147483648.0.
    if (!__builtin_add_overflow(left.w0.n, right.w0.n, &sum))
      ResultInt(left, sum);
    else
      ResultFloat(left, static_cast<long double>(left.w0.n) + right.w0.n);
    return;
  }
  ResultFloat(left, CheckedFloat(ValueToFloat(left) + ValueToFloat(right)));
}

void ArithmeticTop(uint16_t opcode) {
  CVar &left = NumericOperand(Below(1));
  CVar &right = NumericOperand(Top());
  if (BlankOperands(left, right)) return;
  if (left.tag == TAG_INT && right.tag == TAG_INT) {
    const int32_t a = left.w0.n, b = right.w0.n;
    int32_t n;
    switch (opcode) {
      case OP_SUB:
        if (!__builtin_sub_overflow(a, b, &n)) return ResultInt(left, n);
        return ResultFloat(left, static_cast<long double>(a) - b);
      case OP_MUL:
        // The float product is worked out from a and b again, as n holds the wrapped value after
        // an overflow: 65536 * 65536 gives 4294967296.0.
        if (!__builtin_mul_overflow(a, b, &n)) return ResultInt(left, n);
        return ResultFloat(left, static_cast<long double>(a) * b);
      default:  // the remainder has the dividend's sign
        if (b == 0) return ResultFloat(left, kMathErrorValue);
        // Any integer leaves remainder 0 when divided by -1. Answering that directly avoids the
        // one case, -2147483648 % -1, whose quotient does not fit and is undefined in C++.
        return ResultInt(left, b == -1 ? 0 : a % b);
    }
  }
  // One float operand is enough to bring an integer pair's partner here, which matters for the
  // remainder: with integers -7 % 3 is -1, but -7 % 3.0 takes floor(-2.33) = -3 and gives -7 + 9 =
  // 2.
  const long double a = ValueToFloat(left), b = ValueToFloat(right);
  switch (opcode) {
    case OP_SUB: return ResultFloat(left, CheckedFloat(a - b));
    case OP_MUL: return ResultFloat(left, CheckedFloat(a * b));
    default:  // the remainder takes the divisor's sign
      if (b == 0) return ResultFloat(left, kMathErrorValue);
      return ResultFloat(left, CheckedFloat(a - b * std::floor(a / b)));
  }
}

void DivideTop() {
  CVar &left = Below(1);
  NullSeen = 0;
  const long double divisor = ValueToFloat(Top());
  const long double dividend = ValueToFloat(left);
  // Null is tested before the zero divisor, so null / 0 is a blank float and not the overflow
  // value. There is no integer path: 6 / 3 leaves the float 2.
  if (NullSeen) return ResultBlank(left, TAG_BLANK_FLOAT);
  if (divisor == 0) return ResultFloat(left, kMathErrorValue);
  ResultFloat(left, CheckedFloat(dividend / divisor));
}

void PowerTop() {
  CVar &left = Below(1);
  NullSeen = 0;
  const double exponent = static_cast<double>(ValueToFloat(Top()));
  const double base = static_cast<double>(ValueToFloat(left));
  if (NullSeen) return ResultBlank(left, TAG_BLANK_FLOAT);
  // A negative base is accepted only with a whole exponent: -8 to the power 3 goes on to give
  // -512, while -8 to the power 0.5 raises error 164 with its own text. Zero to the power zero
  // raises the plain 164.
  if ((base < 0 && exponent != std::floor(exponent)) || (base == 0 && exponent == 0)) {
    // A warning while no error handler is installed: the run goes on with
    // the value a failed float operation gives.
    if (base < 0)
      RaiseErrorText(164, LoadResourceText(kIdNegativeRoot, 255).c_str());
    else
      RaiseError(164);
    return ResultFloat(left, kMathErrorValue);
  }
  ResultFloat(left, GuardedMath([&] { return static_cast<long double>(std::pow(base, exponent)); }));
}

// ---- Bitwise and shifts ----

void BitwiseTop(uint16_t opcode) {
  CVar &left = Below(1);
  NullSeen = 0;
  const bool shift = opcode == OP_SHL || opcode == OP_SHR || opcode == OP_USHR;
  // A shift count is converted as a 16-bit number, the right operand of the other operators as a
  // 32-bit one. CompoundAssign makes the same distinction and has to stay in step.
  const int32_t right = shift ? ValueToInt16(Top()) : ValueToInt32(Top());
  const int32_t value = ValueToInt32(left);
  if (NullSeen) return ResultBlank(left, TAG_BLANK_INT);
  // Only the low five bits of a shift count are used, since shifting a 32-bit value by 32 or more
  // is undefined in C++. A count of 33 shifts by 1, so 1 << 33 gives 2.
  const uint32_t count = static_cast<uint32_t>(right) & 31;
  const uint32_t bits = static_cast<uint32_t>(value);
  int64_t result = 0;
  switch (opcode) {
    case OP_BIT_OR: result = static_cast<int32_t>(bits | static_cast<uint32_t>(right)); break;
    case OP_BIT_XOR: result = static_cast<int32_t>(bits ^ static_cast<uint32_t>(right)); break;
    case OP_BIT_AND: result = static_cast<int32_t>(bits & static_cast<uint32_t>(right)); break;
    case OP_SHL: result = static_cast<int32_t>(bits << count); break;
    case OP_SHR: result = value >> count; break;
    // Zero bits come in from the left: -1 >>> 28 gives 15. A count of 0 returns the signed value
    // itself, so -1 >>> 0 stays -1 and does not become 4294967295.
    default: result = count ? static_cast<int64_t>(bits >> count) : value; break;
  }
  ResultBitwise(left, result);
}

void BitNotTop() {
  CVar &top = Top();
  NullSeen = 0;
  const int32_t value = ValueToInt32(top);
  // The number has been read out by now, so the old content can go before the cell receives its
  // new tag. A unary operator reuses its one cell, which is why the Result helpers, which also
  // drop the top, do not fit here.
  CVar::Release(top);
  if (NullSeen) {
    top.tag = TAG_BLANK_INT;
    return;
  }
  const int64_t result = static_cast<int32_t>(~static_cast<uint32_t>(value));
  // The limits are symmetric but the complement is not: ~99,999,998 = -99,999,999 is still an
  // integer, ~99,999,999 = -100,000,000 becomes a float.
  if (result >= -kIntegerResultLimit && result <= kIntegerResultLimit) {
    top.tag = TAG_INT;
    top.w0.n = static_cast<int32_t>(result);
  } else {
    CVar::SetFloat(top, static_cast<long double>(result));
  }
}

// ---- Unary ----

void NegateTop() {
  CVar &top = Top();
  if (!IsNumeric(top)) RaiseStatementTypeError(kExpectNumeric);
  if (OperatorsIsField(top)) FieldRefToValue(top);
  // Only integers and floats change. A blank numeric or null matches neither branch and stays on
  // the stack as its own negation.
  if (top.tag == TAG_INT)
    top.w0.n = static_cast<int32_t>(0u - static_cast<uint32_t>(top.w0.n));
  else if (top.tag == TAG_FLOAT)
    CVar::SetFloat(top, -CVar::GetFloat(top));
}

void NotTop() {
  CVar &top = Top();
  NullSeen = 0;
  const int value = ValueToLogical(top);
  if (NullSeen) {
    // A blank operand remains as it is, keeping its own tag. A cell that yielded null without
    // being blank itself is replaced by a blank logical.
    if (!IsBlank(top)) CVar::SetBlank(top, TAG_BLANK_LOGICAL, 0);
    return;
  }
  CVar::SetLogical(top, !value);
}

// ---- Comparison ----

int ComparePlainNumbers(const CVar &left, const CVar &right) {
  // Two integers are compared exactly, without the 15-digit rounding; a mixed pair goes through
  // floats.
  if (left.tag == TAG_INT && right.tag == TAG_INT) return left.w0.n < right.w0.n ? -1 : (left.w0.n > right.w0.n);
  return CompareFloats(ValueToFloat(left), ValueToFloat(right));
}

int CompareTopValues(int mode) {
  (void)mode;  // the exact flag reaches only the table driver's comparison of SQL character fields
  // Cleared once for the whole comparison, because the helpers test the flag after their
  // conversions and a leftover from an earlier operator would make ordinary values unordered.
  NullSeen = 0;
  CVar &left = Below(1);
  CVar &right = Top();
  int result;
  if (IsNumeric(left) && IsNumeric(right)) {
    result = CompareNumbers(left, right);
  } else if (IsNumeric(left)) {
    // Null carries the numeric flag as well, so it is the one left operand of this branch that may
    // meet a non-number. It equals a blank or null and is unordered against the rest.
    if (left.tag != TAG_NULL) RaiseStatementTypeError(kExpectNumeric);
    if (OperatorsIsField(right)) FieldRefToValue(right);
    result = IsBlank(right) ? kCompareEqual : kCompareUnordered;
  } else {
    result = CompareOthers(left, right);
  }
  // Both cells stay on the stack until the result is known, as the helpers work on them by
  // reference.
  DropTop();
  DropTop();
  return result;
}

void CompareOp(uint16_t opcode) {
  // An unordered result is 5, which matches none of -1, 0 and 1. Null against a value therefore
  // answers false to >, <, >=, <= and both equality tests, and true only to OP_NE.
  const int code = CompareTopValues(opcode == OP_EQ_EXACT ? 1 : 0);
  bool result = false;
  switch (opcode) {
    case OP_GT: result = code == kCompareGreater; break;
    case OP_LT: result = code == kCompareLess; break;
    case OP_GE: result = code == kCompareEqual || code == kCompareGreater; break;
    case OP_LE: result = code == kCompareLess || code == kCompareEqual; break;
    case OP_NE: result = code != kCompareEqual; break;
    default: result = code == kCompareEqual; break;
  }
  PushLogical(result);
}

void ContainsTop() {
  CVar &sought = Below(1);
  CVar &searched = Top();
  if (!(FlagsOf(searched) & (TF_CHARACTER | TF_MEMO))) RaiseStatementTypeError(kExpectString);
  NullSeen = 0;
  ValueToString(searched);
  ValueToString(sought);
  bool found = false;
  if (!NullSeen) {
    const TextRecord *a = CVar::TextRecordOf(sought);
    const TextRecord *b = CVar::TextRecordOf(searched);
    // An empty sought text is never found, not even in another empty one. The search compares
    // bytes, so it is case-sensitive and does not follow the collation that CompareTexts uses.
    if (a->length > 0 && a->length <= b->length) {
      const char *begin = b->text;
      const char *end = begin + b->length;
      found = std::search(begin, end, a->text, a->text + a->length) != end;
    }
  }
  // The text records belong to the two cells, so the search has to be over before these are
  // dropped.
  DropTop();
  DropTop();
  PushLogical(found);
}

// ---- Assignment ----

void AssignOp(uint16_t keep) {
  CVar &target = Below(1);
  CVar::Assign(Top(), target);
  if (!keep) {
    DropTop();
    DropTop();
  } else {
    // With `keep` the value must move down one place, over the target reference. It is lifted out
    // by lowering sp without a release, the reference is dropped, and the same bits are pushed
    // again, so its reference count stays unchanged.
    CVar value = Top();
    --Registers().sp;
    DropTop();
    *PushValueSlot() = value;
  }
  // The value the target held may have been an object whose destruction
  // failed (a query writing its row): raised now the stack is settled.
  RaiseKeptError();
}

void CompoundAssign(uint16_t opcode, uint16_t keep) {
  CAssignTarget target(Below(1));
  CVar &value = Top();
  CVar result;
  CVar::Init(result);
  switch (opcode) {
    case OP_ADD_ASSIGN:
    case OP_SUB_ASSIGN:
    case OP_MUL_ASSIGN:
    case OP_MOD_ASSIGN: {
      // The target's value and the operand meet as the binary operator's
      // operands on the stack.
      PushCopy(target.Value());
      PushCopy(value);
      if (opcode == OP_ADD_ASSIGN)
        AddTop();
      else
        ArithmeticTop(opcode == OP_SUB_ASSIGN ? OP_SUB : opcode == OP_MUL_ASSIGN ? OP_MUL : OP_MOD);
      // Takes the result over from the stack: lowering sp without a release leaves its single
      // reference with `result`. The stack is then back to target reference and value, as
      // FinishAssignment expects.
      result = Top();
      --Registers().sp;
      break;
    }
    case OP_DIV_ASSIGN: {
      NullSeen = 0;
      const long double divisor = ValueToFloat(value);
      const long double dividend = ValueToFloat(target.Value());
      if (NullSeen) {
        CVar::SetBlank(result, TAG_BLANK_FLOAT, 0);
        // A null operand ends the division without a Store, so the target keeps its value; the
        // blank float is only what the expression yields. The bitwise group below does the same
        // with a blank integer.
        return FinishAssignment(keep, result);
      }
      CVar::SetFloat(result, divisor == 0 ? kMathErrorValue : CheckedFloat(dividend / divisor));
      break;
    }
    default: {
      // &= |= ^= <<= >>= >>>= compute with the bitwise operator's rules.
      static const uint16_t kBitwise[] = {OP_SHL, OP_SHR, OP_USHR, OP_BIT_AND, OP_BIT_OR, OP_BIT_XOR};
      NullSeen = 0;
      const bool shift = opcode >= OP_SHL_ASSIGN && opcode <= OP_USHR_ASSIGN;
      // These conversions are made only to learn whether an operand is null, before anything is
      // pushed. BitwiseTop clears NullSeen and converts the copies again.
      if (shift)
        ValueToInt16(value);
      else
        ValueToInt32(value);
      ValueToInt32(target.Value());
      if (NullSeen) {
        CVar::SetBlank(result, TAG_BLANK_INT, 0);
        return FinishAssignment(keep, result);
      }
      PushCopy(target.Value());
      PushCopy(value);
      // The table is indexed by distance from OP_SHL_ASSIGN, so the six compound opcodes must be
      // numbered consecutively in the table's order. The range test for `shift` depends on the
      // same numbering.
      BitwiseTop(kBitwise[opcode - OP_SHL_ASSIGN]);
      result = Top();
      --Registers().sp;
      break;
    }
  }
  try {
    // Storing can raise, for instance in the PutValue of a member's owner, and `result` is a plain
    // cell that nothing else releases. It must also come before FinishAssignment, which drops the
    // reference it goes through.
    target.Store(result);
  } catch (...) {
    CVar::Release(result);
    throw;
  }
  FinishAssignment(keep, result);
  CVar::Release(result);
}

void IncrementOp(int16_t delta, bool post) {
  // The reference is on top; the result takes its place.
  CAssignTarget target(Top());
  CVar &old = target.Value();
  if (!IsNumeric(old)) RaiseStatementTypeError(kExpectNumeric);
  if (OperatorsIsField(old)) FieldRefToValue(old);
  CVar updated = old;
  // The copy shares whatever `old` holds, so it takes a reference of its own; both cells are
  // released separately at the end.
  CVar::AddRefOwned(updated);
  if (old.tag == TAG_INT) {
    int32_t n;
    if (!__builtin_add_overflow(old.w0.n, static_cast<int32_t>(delta), &n))
      updated.w0.n = n;
    else
      CVar::SetFloat(updated, static_cast<long double>(old.w0.n) + delta);
  } else if (old.tag == TAG_FLOAT) {
    CVar::SetFloat(updated, CheckedFloat(CVar::GetFloat(old) + delta));
  }
  try {
    // A blank or null target is not written back. It is still pushed, so incrementing null yields
    // null.
    if (!IsBlank(old)) target.Store(updated);
  } catch (...) {
    CVar::Release(updated);
    throw;
  }
  DropTop();
  CVar &pushed = *PushValueSlot();
  // With x = 5 and delta 1, x becomes 6 either way; the post form pushes the 5 read at the start,
  // the pre form the 6. The pushed cell counts its own reference, because `old` and `updated` are
  // both released on the way out.
  if (post) {
    pushed = old;
    CVar::AddRefOwned(pushed);
  } else {
    pushed = updated;
    CVar::AddRefOwned(pushed);
  }
  CVar::Release(updated);
}

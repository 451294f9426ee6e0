// The Math class's methods and constants, its class descriptor, its
// constructor and the object behind the built-in variable `Math`.
#include "objects/math_class.h"

#include "foundation/math_error.h"
#include "foundation/number_text.h"
#include "foundation/runtime_mode.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "foundation/runtime_error.h"
#include "script/vm/conversions.h"
#include "script/vm/operators.h"
#include "script/vm/random.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// Scripts reach these functions through a wrapper object, whose dispatch uses the tables near the
// end to turn a name such as "sin" into a call on IMathClass. A method reads its argument cells,
// mostly as floats, and writes its answer into the caller's result cell. Arguments outside the
// domain of acos, asin, log and sqrt give 0, while exp, pow and tan run under GuardedMath, which
// deals with the C library's math errors. Constants are read-only properties served by methods. A
// constructor registered during static initialisation lets scripts make further Math objects,
// which behave alike because they hold no mathematical state.
constexpr long double kPi = 3.141592653589793238L;
// Sines and cosines this close to 0 are 0, so that sin(PI) is exactly 0.
constexpr long double kTrigZero = 1e-15L;

// Takes a plain function pointer, so callers pass lambdas without captures; these also pick the
// long double overload of an overloaded library function.
long double Guarded(long double (*function)(long double), long double x) {
  return GuardedMath([&] { return function(x); });
}

void SetFloat(CVar *result, long double x) { CVar::SetFloat(*result, x); }

// The order of two values as the comparison opcodes give it, compared on the
// value stack in exact mode. An error inside ends only the comparison: it is
// not reported, the stack is unwound to where it was, the error word is
// left as it was, and the two count as equal.
int MathClassCompareValues(const CVar &a, const CVar &b) {
  // The stack position and the error word are noted before anything is pushed, since the error
  // path needs both as they were on entry.
  CVar *mark = Registers().sp;
  const uint16_t errorWord = GetErrorWord();
  RuntimeModeScope mode;
  mode.flags()[1] |= kModeToolEvaluation;
  try {
    // The first operand goes below the second, so kCompareLess means that a is less than b. Max
    // and Min rely on this direction.
    PushCopy(a);
    PushCopy(b);
    return CompareTopValues(1);
  } catch (const CEndExprEvalException &) {
    // The error may come with one or both operands on the stack, so the stack is cut back to the
    // mark instead of dropping a fixed number.
    DropValuesTo(mark);
    SetErrorWord(errorWord);
    return kCompareEqual;
  }
}
}  // namespace

// The cast matters: IMathClass is a second base at another address within the object, so returning
// plain this for its id would make callers use the wrong method table. An unknown id gives null.
void *CMathClass::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IMathClass: return static_cast<IMathClass *>(this);
    default: return nullptr;
  }
}

// The argument is copied into the result and changed there, so x itself keeps its value. Integers
// and floats keep their kind, so -7 gives the integer 7; blanks stay blank, null becomes a blank
// integer, and other kinds give the integer 0.
void CMathClass::Abs(CVar *result, CVar *x) {
  CVar::Assign(*x, *result);  // a table field's value is read here
  switch (result->tag) {
    case TAG_INT:
      // The smallest integer has no positive twin and stays as it is.
      if (result->w0.n < 0 && result->w0.n != INT32_MIN) result->w0.n = -result->w0.n;
      return;
    case TAG_FLOAT: CVar::SetFloat(*result, std::fabs(CVar::GetFloat(*result))); return;
    case TAG_BLANK_INT: case TAG_BLANK_FLOAT: return;
    case TAG_NULL: CVar::SetBlank(*result, TAG_BLANK_INT, 0); return;
    default: CVar::SetInt(*result, 0); return;
  }
}

// Outside -1 to 1 the result is 0, so acos(2) cannot be told from acos(1). The angle is in
// radians.
void CMathClass::Acos(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  SetFloat(result, v >= -1 && v <= 1 ? std::acos(v) : 0);  // NaN fails both tests
}

void CMathClass::Asin(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  SetFloat(result, v >= -1 && v <= 1 ? std::asin(v) : 0);
}

void CMathClass::Atan(CVar *result, CVar *x) { SetFloat(result, std::atan(ValueToFloat(*x))); }

// The y value comes first, as in the C function, so atn2(1, 0) is pi / 2. With both values 0 the
// answer is 0 whatever their signs, where atan2 could give pi for a negative zero.
void CMathClass::Atn2(CVar *result, CVar *y, CVar *x) {
  const long double vy = ValueToFloat(*y);
  const long double vx = ValueToFloat(*x);
  SetFloat(result, vy == 0 && vx == 0 ? 0 : std::atan2(vy, vx));
}

// The kind is read from the argument cell itself: an integer cell is passed through as an integer,
// and anything else gives a float, so 2.1 becomes 3.00 and -2.1 becomes -2.
void CMathClass::Ceil(CVar *result, CVar *x) {
  if (x->tag == TAG_INT)
    CVar::SetInt(*result, x->w0.n);
  else
    SetFloat(result, std::ceil(ValueToFloat(*x)));
}

// Rounds towards minus infinity, so -2.1 gives -3, where Int gives -2.
void CMathClass::Floor(CVar *result, CVar *x) {
  if (x->tag == TAG_INT)
    CVar::SetInt(*result, x->w0.n);
  else
    SetFloat(result, std::floor(ValueToFloat(*x)));
}

void CMathClass::Cos(CVar *result, CVar *x) {
  const long double v = std::cos(ValueToFloat(*x));
  // The rounded value of pi / 2 has a cosine that is tiny but not 0, and this test turns it into
  // 0.
  SetFloat(result, std::fabs(v) < kTrigZero ? 0 : v);
}

void CMathClass::Sin(CVar *result, CVar *x) {
  const long double v = std::sin(ValueToFloat(*x));
  // The cut-off also applies near 0 itself: the sine of 1e-16 comes out as 0.
  SetFloat(result, std::fabs(v) < kTrigZero ? 0 : v);
}

void CMathClass::Tan(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  // Multiples of pi / 2 (those of pi among them) have no tangent worth giving.
  SetFloat(result, std::fmod(v, kPi / 2) == 0 ? 0 : Guarded([](long double a) { return std::tan(a); }, v));
}

// The 1.0L keeps the division in floating point; 1 / 180 in integers would be 0 and so would the
// result. An argument of 180 gives pi.
void CMathClass::Dtor(CVar *result, CVar *x) { SetFloat(result, ValueToFloat(*x) * (1.0L / 180) * kPi); }

void CMathClass::Rtod(CVar *result, CVar *x) { SetFloat(result, ValueToFloat(*x) * (1 / kPi) * 180); }

// The exponential overflows even the 80-bit range for an argument such as 20000, and the guard
// turns that into the run time's math-error value.
void CMathClass::Exp(CVar *result, CVar *x) {
  SetFloat(result, Guarded([](long double a) { return std::exp(a); }, ValueToFloat(*x)));
}

// Natural logarithm. Zero, negative numbers and NaN fail the test and give 0, the same answer as
// for 1.
void CMathClass::Log(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  SetFloat(result, v > 0 ? std::log(v) : 0);
}

void CMathClass::Sqrt(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  SetFloat(result, v >= 0 ? std::sqrt(v) : 0);
}

// Guarded takes a function of one argument, so the two values are captured and GuardedMath is
// called directly. It covers overflow as well as a negative base with a fractional exponent.
void CMathClass::Pow(CVar *result, CVar *x, CVar *y) {
  const long double base = ValueToFloat(*x);
  const long double exponent = ValueToFloat(*y);
  SetFloat(result, GuardedMath([&] { return std::pow(base, exponent); }));
}

// Cuts towards zero, so -2.7 gives -2. Kinds other than integer and float, strings included, give
// a blank integer. No branch returns early, because the local copy must be released at the end.
void CMathClass::Int(CVar *result, CVar *x) {
  CVar value;
  CVar::Init(value);
  CVar::Assign(*x, value);  // a table field's value is read here
  if (value.tag == TAG_INT) {
    CVar::SetInt(*result, value.w0.n);
  } else if (value.tag == TAG_FLOAT) {
    const long double truncated = std::trunc(CVar::GetFloat(value));
    // Converting a float outside the 32-bit range to an integer is undefined, so 3000000000.5
    // stays a float, 3000000000. The truncated value is tested, so 2147483647.9 still becomes an
    // integer. NaN fails both comparisons and stays a float.
    if (truncated >= INT32_MIN && truncated <= INT32_MAX)
      CVar::SetInt(*result, static_cast<int32_t>(truncated));
    else
      SetFloat(result, truncated);
  } else {
    CVar::SetBlank(*result, TAG_BLANK_INT, 0);
  }
  CVar::Release(value);
}

void CMathClass::Round(CVar *result, CVar *x) {
  const long double v = ValueToFloat(*x);
  // Zero leaves early, before the nudge below would make 1e-16 of it.
  if (v == 0) {
    SetFloat(result, 0);
    return;
  }
  // The digits of the value nudged up, laid out without decimals by the
  // number formatter (which rounds half up on the magnitude), read back.
  char digits[kFloatDigits + 1];
  int decpt = 0;
  bool negative = false;
  // For 2.5 the digits are laid out with no decimals as "3", and the result is the float 3. The
  // nudge is added with its sign unchanged, so it moves negative values towards zero.
  FloatToDigitString(v + 1e-16L, digits, &decpt, &negative);
  const std::string text = FormatDigits(digits, 0, 0, decpt, negative);
  // Read as long double, since strtod would lose digits of large values.
  SetFloat(result, std::strtold(text.c_str(), nullptr));
}

// The result keeps the kind of the chosen argument. When the two are equal or cannot be compared,
// Max gives its first argument and Min its second.
void CMathClass::Max(CVar *result, CVar *a, CVar *b) {
  const int order = MathClassCompareValues(*a, *b);
  CVar::SetLogical(*result, 0);
  CVar::Assign(order == kCompareLess ? *b : *a, *result);
}

// Equality is named in the test, so a tie or a failed comparison picks b here; an order that is
// neither greater nor equal picks a.
void CMathClass::Min(CVar *result, CVar *a, CVar *b) {
  const int order = MathClassCompareValues(*a, *b);
  CVar::SetLogical(*result, 0);
  CVar::Assign(order == kCompareGreater || order == kCompareEqual ? *b : *a, *result);
}

// A wrong number of arguments leaves the result cell untouched. A missing seed is passed on as 0,
// so random() and random(0) do the same.
void CMathClass::Random(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 1)) return;
  const int32_t seed = arguments.Has(0) ? ValueToInt32(arguments[0]) : 0;
  CVar::SetFloat(result, RandomNext(seed));
}

long double CMathClass::Ln10() { return 2.302585092994045684L; }
long double CMathClass::Ln2() { return 0.6931471805599453094L; }
long double CMathClass::Sqrt1_2() { return 0.7071067811865475244L; }
long double CMathClass::Sqrt2() { return 1.414213562373095048L; }
long double CMathClass::E() { return 2.718281828459045235L; }
// Shares the constant used by the degree conversions and the tangent test, so a script's PI
// matches them to the last bit.
long double CMathClass::Pi() { return kPi; }
long double CMathClass::Log2e() { return 1.442695040888963407L; }
long double CMathClass::Log10e() { return 0.4342944819032518276L; }

// ---- The class descriptor ----

namespace {
// Builds a read-only number property whose value comes from calling Op on the object's IMathClass
// interface, so GetInterface must answer that id.
template <auto Op>
constexpr PropertyDescriptor ConstantRow(uint32_t id, const char *name) {
  return PlainPropertyRow(id, name, kPropTypeNumber, kPropReadOnly, IID_IMathClass, Accessor<Op>);
}

PropertyDescriptor ln10Row = ConstantRow<&IMathClass::Ln10>(kPropIdMathLn10, "LN10");
PropertyDescriptor ln2Row = ConstantRow<&IMathClass::Ln2>(kPropIdMathLn2, "LN2");
PropertyDescriptor sqrt1_2Row = ConstantRow<&IMathClass::Sqrt1_2>(kPropIdMathSqrt1_2, "SQRT1_2");
PropertyDescriptor sqrt2Row = ConstantRow<&IMathClass::Sqrt2>(kPropIdMathSqrt2, "SQRT2");
PropertyDescriptor eRow = ConstantRow<&IMathClass::E>(kPropIdMathE, "E");
PropertyDescriptor piRow = ConstantRow<&IMathClass::Pi>(kPropIdMathPi, "PI");
PropertyDescriptor log2eRow = ConstantRow<&IMathClass::Log2e>(kPropIdMathLog2e, "LOG2E");
PropertyDescriptor log10eRow = ConstantRow<&IMathClass::Log10e>(kPropIdMathLog10e, "LOG10E");

// The null pointer ends the list, so new rows must go before it.
PropertyDescriptor *const mathProperties[] = {&ClassNameRow, &ln10Row, &ln2Row, &sqrt1_2Row, &sqrt2Row, &eRow,
                                              &piRow,        &log2eRow, &log10eRow, nullptr};

// The first entry is the type of the result and the rest are the arguments. That is why a method
// of one argument has a count of 2.
constexpr int32_t oneValueTypes[] = {kTypeValue, kTypeValue};
constexpr int32_t twoValueTypes[] = {kTypeValue, kTypeValue, kTypeValue};
constexpr NativeSignature oneValue = {2, oneValueTypes};
constexpr NativeSignature twoValues = {3, twoValueTypes};
// The fixed part is the result alone, so the count is 1 and just the first entry of the shared
// array is used.
constexpr NativeSignature mathClassValueVarArgs = {1 | kSignatureVarArgs, oneValueTypes};

// The signature must agree with the method's parameters: atn2, max, min and pow take two values,
// and random receives its arguments as a list. The row without a name ends the table.
MethodDescriptor mathMethods[] = {
    {-1, "abs", IID_IMathClass, MethodEntry<&IMathClass::Abs>(), &oneValue},
    {-1, "acos", IID_IMathClass, MethodEntry<&IMathClass::Acos>(), &oneValue},
    {-1, "asin", IID_IMathClass, MethodEntry<&IMathClass::Asin>(), &oneValue},
    {-1, "atan", IID_IMathClass, MethodEntry<&IMathClass::Atan>(), &oneValue},
    {-1, "atn2", IID_IMathClass, MethodEntry<&IMathClass::Atn2>(), &twoValues},
    {-1, "ceil", IID_IMathClass, MethodEntry<&IMathClass::Ceil>(), &oneValue},
    {-1, "cos", IID_IMathClass, MethodEntry<&IMathClass::Cos>(), &oneValue},
    {-1, "dtor", IID_IMathClass, MethodEntry<&IMathClass::Dtor>(), &oneValue},
    {-1, "exp", IID_IMathClass, MethodEntry<&IMathClass::Exp>(), &oneValue},
    {-1, "floor", IID_IMathClass, MethodEntry<&IMathClass::Floor>(), &oneValue},
    {-1, "int", IID_IMathClass, MethodEntry<&IMathClass::Int>(), &oneValue},
    {-1, "log", IID_IMathClass, MethodEntry<&IMathClass::Log>(), &oneValue},
    {-1, "max", IID_IMathClass, MethodEntry<&IMathClass::Max>(), &twoValues},
    {-1, "min", IID_IMathClass, MethodEntry<&IMathClass::Min>(), &twoValues},
    {-1, "pow", IID_IMathClass, MethodEntry<&IMathClass::Pow>(), &twoValues},
    {-1, "random", IID_IMathClass, VarArgsValueOperation<&IMathClass::Random>(), &mathClassValueVarArgs},
    {-1, "round", IID_IMathClass, MethodEntry<&IMathClass::Round>(), &oneValue},
    {-1, "rtod", IID_IMathClass, MethodEntry<&IMathClass::Rtod>(), &oneValue},
    {-1, "sin", IID_IMathClass, MethodEntry<&IMathClass::Sin>(), &oneValue},
    {-1, "sqrt", IID_IMathClass, MethodEntry<&IMathClass::Sqrt>(), &oneValue},
    {-1, "tan", IID_IMathClass, MethodEntry<&IMathClass::Tan>(), &oneValue},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t mathClassNoEvents[] = {kEndOfEvents};
const ClassDescriptor mathClass = {"Math", mathProperties, mathMethods, mathClassNoEvents};

// "Math::Math": its arguments are ignored.
ISupports *MathConstructor(int32_t, ...) { return NewMathObject(); }

constexpr int32_t mathClassConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor mathClassConstructorRecord = {"Math::Math", NativeEntryOf(&MathConstructor), 1 | kBuiltinVarArgs,
                                             mathClassConstructorTypes};
// Registration is a side effect of initialising this variable, which nothing reads. The record
// stands above it because objects in one source file are initialised in order.
[[maybe_unused]] const bool mathClassConstructorRegistered = RegisterBuiltinDescriptor(mathClassConstructorRecord);
}  // namespace

const ClassDescriptor &MathClass() { return mathClass; }

ISupports *CMathClass::GetScriptObject() {
  // Static, so one map serves all Math objects, while m_wrapper belongs to the single object.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, mathClass, classMap);
}

// The new object's own reference is handed to its wrapper, so the caller holds the wrapper alone
// and the object lives as long as that does.
ISupports *NewMathObject() {
  auto *math = new CMathClass;
  return HandOverToFace(*math, math->GetScriptObject());
}

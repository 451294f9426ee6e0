// Calling a native function: each argument cell is converted into the native
// form its type code asks for, the function is called through libffi with
// the C calling convention (the left-to-right and right-to-left conventions
// of the system both map onto it; they differ only in the order in which the
// arguments are converted), the native result becomes a value cell, and the
// arguments passed by reference are written back. While a plug-in's
// function runs, its library is the current library and the call's `this`
// is readable through the extension interface; a plug-in function that
// raises ends the call with the error it reported. A built-in that the
// argument templates made is called through its direct form instead, over
// the argument cells as they are, and a function whose arguments and result
// all travel as integer words, nothing written back, is called with its
// words alone.
#include "objects/extern_function.h"

#include "foundation/database_layer_services.h"
#include "objects/dispatch_helpers.h"
#include "objects/extern_manager.h"
#include "objects/ffi_entries.h"
#include "objects/loaded_dll.h"
#include "objects/stored_procedure.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"
#include "foundation/memory_block.h"
#include "script/vm/name_lookup.h"
#include "script/vm/registers.h"

#include <ffi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Integers shown as integers stay strictly inside this range; larger results
// become numbers.
constexpr int32_t kIntegerLimit = 100000000;

// Per-argument scratch of one call: inside the call's own frame for the few
// arguments nearly every call has, from the heap for more, so a call of a
// built-in method allocates nothing. Left uninitialised: every slot a call
// reads it has written first.
template <typename T>
class CallScratch {
 public:
  explicit CallScratch(size_t count)
      : m_heap(count > kInlineCount ? new T[count] : nullptr), m_data(m_heap ? m_heap.get() : m_inline) {}
  CallScratch(const CallScratch &) = delete;
  CallScratch &operator=(const CallScratch &) = delete;
  T &operator[](size_t i) { return m_data[i]; }
  T *data() { return m_data; }

 private:
  static constexpr size_t kInlineCount = 8;
  T m_inline[kInlineCount];
  std::unique_ptr<T[]> m_heap;
  T *m_data;
};

// The cells that hold member values read for a call. A cell is taken only
// for an argument that is a member reference: it starts false and is let go
// when the call is over, however it ends.
class HeldCells {
 public:
  explicit HeldCells(size_t count) : m_cells(count), m_taken(count) {}
  ~HeldCells() {
    for (size_t k = 0; k < m_count; ++k) CVar::Release(m_cells[m_taken[k]]);
  }
  HeldCells(const HeldCells &) = delete;
  HeldCells &operator=(const HeldCells &) = delete;
  // The holder of argument i (taken once per argument).
  CVar &Take(size_t i) {
    CVar::Init(m_cells[i]);
    m_taken[m_count++] = i;
    return m_cells[i];
  }

 private:
  CallScratch<CVar> m_cells;
  CallScratch<size_t> m_taken;
  size_t m_count = 0;
};

// One native argument's value, in the form its type gives it.
union NativeValue {
  double d;
  float f;
  long double x;
  int32_t i32;
  uint32_t u32;
  int16_t i16;
  uint16_t u16;
  int8_t i8;
  uint8_t u8;
  void *p;
  intptr_t word;
};

union NativeResult {
  ffi_arg integer;  // integral results come back widened to a full register
  double d;
  float f;
  long double x;
  void *p;
};

// The libffi type code (FFI_TYPE_*) each type travels as. The codes are the
// header's own, so a signature is classified without loading the library.
unsigned short NumberTypeCode(int32_t type) {  // FFI_TYPE_VOID: not a number type
  switch (type) {
    case kTypeDouble: return FFI_TYPE_DOUBLE;
    case kTypeInt32: case kTypeLogical: return FFI_TYPE_SINT32;
    case kTypeUInt16: return FFI_TYPE_UINT16;
    case kTypeLongDouble: return FFI_TYPE_LONGDOUBLE;
    case kTypeInt8: return FFI_TYPE_SINT8;
    case kTypeUInt8: return FFI_TYPE_UINT8;
    case kTypeInt16: return FFI_TYPE_SINT16;
    case kTypeUInt32: return FFI_TYPE_UINT32;
    case kTypeFloat: return FFI_TYPE_FLOAT;
    default: return FFI_TYPE_VOID;
  }
}

unsigned short ArgumentTypeCode(int32_t type) {
  const unsigned short number = NumberTypeCode(type);
  return number != FFI_TYPE_VOID ? number : FFI_TYPE_POINTER;  // 3 to 6, 8, 13, 21 to 28
}

unsigned short ResultTypeCode(int32_t type) {
  const unsigned short number = NumberTypeCode(type);
  if (number != FFI_TYPE_VOID) return number;
  if (type == kTypeObject || type == kTypeText) return FFI_TYPE_POINTER;
  if (type >= kTypeInt16Ref && type <= kTypeDateObject) return FFI_TYPE_POINTER;
  return FFI_TYPE_VOID;  // 3, 5 (a hidden result cell), 6, 9 to 11, 13 to 15: no native result
}

// libffi's description of a type code, for a call that describes its
// signature to the library.
ffi_type *FfiType(unsigned short code) {
  switch (code) {
    case FFI_TYPE_DOUBLE: return ffi::ffi_type_double();
    case FFI_TYPE_SINT32: return ffi::ffi_type_sint32();
    case FFI_TYPE_UINT16: return ffi::ffi_type_uint16();
    case FFI_TYPE_LONGDOUBLE: return ffi::ffi_type_longdouble();
    case FFI_TYPE_SINT8: return ffi::ffi_type_sint8();
    case FFI_TYPE_UINT8: return ffi::ffi_type_uint8();
    case FFI_TYPE_SINT16: return ffi::ffi_type_sint16();
    case FFI_TYPE_UINT32: return ffi::ffi_type_uint32();
    case FFI_TYPE_FLOAT: return ffi::ffi_type_float();
    case FFI_TYPE_POINTER: return ffi::ffi_type_pointer();
    default: return ffi::ffi_type_void();
  }
}

// ---- Calls that pass integers and pointers only ----
// In x86-64's C calling convention every argument of integer class takes one
// 8-byte word, in the same register or stack slot whether or not the
// function has variable arguments (which only read the vector-register count
// the caller sets, 0 here), and a result of integer class comes back in one
// register. Such a call needs no description of its signature.
static_assert(sizeof(intptr_t) == 8, "a call in words passes 8-byte words");
constexpr size_t kMostDirectWords = 10;

bool InIntegerRegister(unsigned short code) {
  return code != FFI_TYPE_FLOAT && code != FFI_TYPE_DOUBLE && code != FFI_TYPE_LONGDOUBLE;
}

// The argument word of a value, extended to 64 bits as its type's sign
// says, as the convention has callers widen narrow integers; false when the
// value is of floating class.
bool IntegerWord(unsigned short code, const NativeValue &value, intptr_t &word) {
  switch (code) {
    case FFI_TYPE_POINTER: word = value.word; return true;
    case FFI_TYPE_SINT32: word = value.i32; return true;
    case FFI_TYPE_UINT32: word = value.u32; return true;
    case FFI_TYPE_SINT16: word = value.i16; return true;
    case FFI_TYPE_UINT16: word = value.u16; return true;
    case FFI_TYPE_SINT8: word = value.i8; return true;
    case FFI_TYPE_UINT8: word = value.u8; return true;
    default: return false;
  }
}

bool IntegerWords(ffi_type *const *types, const NativeValue *values, size_t count, intptr_t *words) {
  for (size_t i = 0; i < count; ++i)
    if (!IntegerWord(types[i]->type, values[i], words[i])) return false;
  return true;
}

// Calls `target` with `count` words; the result register as it came back
// (ConvertResult reads only the bits of the result's type).
ffi_arg CallWithWords(NativeEntry target, const intptr_t *w, size_t count) {
  // A prototype of variable arguments alone passes every word as the
  // convention passes an integer argument, whatever the function declares.
  auto *f = reinterpret_cast<ffi_arg (*)(...)>(target);
  switch (count) {
    case 0: return f();
    case 1: return f(w[0]);
    case 2: return f(w[0], w[1]);
    case 3: return f(w[0], w[1], w[2]);
    case 4: return f(w[0], w[1], w[2], w[3]);
    case 5: return f(w[0], w[1], w[2], w[3], w[4]);
    case 6: return f(w[0], w[1], w[2], w[3], w[4], w[5]);
    case 7: return f(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
    case 8: return f(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    case 9: return f(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
    default: return f(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]);
  }
}

bool IsNumeric(const CVar &cell) { return CVar::Flags(cell) & TF_NUMERIC; }

bool IsShownAsInteger(int64_t n) { return n > -kIntegerLimit && n < kIntegerLimit; }

void SetIntegerOrNumber(CVar &cell, int64_t n) {
  if (IsShownAsInteger(n))
    CVar::SetInt(cell, static_cast<int32_t>(n));
  else
    CVar::SetFloat(cell, static_cast<long double>(n));
}

// Whether an argument is read through ResolvedArgument rather than as it lies.
bool NeedsResolving(const CVar &argument) {
  return argument.tag == TAG_NAMEREF || (argument.tag == TAG_OBJECT && argument.w12.obj.member);
}

// The cell of argument i as the native function reads it: the variable a
// name reference designates, a member's value fetched into a held cell, or
// the cell itself.
CVar *ResolvedArgument(CVar &argument, HeldCells &holders, size_t i) {
  if (argument.tag == TAG_NAMEREF) return ResolveNameReference(argument);
  if (argument.tag == TAG_OBJECT && argument.w12.obj.member) {
    CVar &holder = holders.Take(i);
    CVar::Assign(argument, holder);  // a copy of the member reference, with its own reference
    FetchMemberValue(holder);
    return &holder;
  }
  return &argument;
}

// The native form of one argument. Types 21 to 28 change the variable's cell
// into the representation the pointer reaches. The 80-bit number of type 27
// is handed over in `wide`, a twin aligned as x86-64 aligns a long double
// (16 bytes, where a cell has 8), and copied back after the call.
NativeValue ConvertArgument(int32_t type, CVar &raw, CVar &cell, long double &wide) {
  NativeValue value{};
  switch (type) {
    case kTypeDouble: value.d = static_cast<double>(ValueToFloat(cell)); break;
    case kTypeInt32: value.i32 = ValueToInt32(cell); break;
    case kTypeUInt16: value.u16 = static_cast<uint16_t>(ValueToInt32(cell)); break;
    case kTypeWord:
      if (IsNumeric(cell))
        value.word = ValueToInt32(cell);
      else if (CVar::IsStringTag(cell.tag))
        value.p = CVar::TextRecordOf(cell)->text;
      else
        value.p = &cell;
      break;
    case kTypeObject: value.p = CVar::GetObject(cell); break;
    case kTypeValue: value.p = &cell; break;
    case kTypeRawCell: value.p = &raw; break;
    case kTypeLogical: value.i32 = ValueToLogical(cell) ? 1 : 0; break;
    case kTypeText:
      if (CVar::IsStringTag(cell.tag)) {
        CVar::MakeUnique(cell);
        value.p = CVar::TextRecordOf(cell)->text;
      } else if (IsNumeric(cell)) {
        if (ValueToInt32(cell) != 0) RaiseTypeError(kExpectString);
        value.p = nullptr;
      } else {
        RaiseTypeError(kExpectString);
      }
      break;
    case kTypeLongDouble: value.x = ValueToFloat(cell); break;
    case kTypeCodeBlock: value.p = GetMemoryBlockRegistry()->DataOf(CVar::GetCodeBlock(cell)); break;
    case kTypeInt8: case kTypeUInt8:
      value.i8 = CVar::IsStringTag(cell.tag) ? CVar::TextRecordOf(cell)->text[0]
                                             : static_cast<int8_t>(ValueToInt32(cell) & 0xFF);
      break;
    case kTypeInt16: value.i16 = ValueToInt16(cell); break;
    case kTypeUInt32: value.u32 = static_cast<uint32_t>(static_cast<int64_t>(ValueToFloat(cell))); break;
    case kTypeFloat: value.f = static_cast<float>(ValueToFloat(cell)); break;
    case kTypeInt16Ref: case kTypeUInt16Ref: case kTypeInt32Ref: case kTypeUInt32Ref:
    case kTypeFloatRef: case kTypeDoubleRef: case kTypeLongDoubleRef: case kTypeLogicalRef: {
      if (cell.tag == TAG_NULL) {
        value.p = nullptr;
        break;
      }
      if (type == kTypeLogicalRef) {
        CVar::SetLogical(cell, ValueToLogical(cell));
      } else if (type <= kTypeUInt32Ref) {
        CVar::SetInt(cell, static_cast<int32_t>(static_cast<int64_t>(ValueToFloat(cell))));
      } else {
        const long double x = ValueToFloat(cell);
        CVar::SetFloat(cell, x);
        // The float or double sits in the cell's first bytes while the
        // function runs; the write-back turns it into a number again.
        if (type == kTypeFloatRef) {
          const float f = static_cast<float>(x);
          std::memcpy(&cell, &f, sizeof f);
        } else if (type == kTypeDoubleRef) {
          const double d = static_cast<double>(x);
          std::memcpy(&cell, &d, sizeof d);
        } else if (type == kTypeLongDoubleRef) {
          wide = x;
          value.p = &wide;
          break;
        }
      }
      value.p = &cell;
      break;
    }
    default: RaiseError(188);  // 9, 10, 11, 14, 15 and anything above 28
  }
  return value;
}

// After the call: the by-reference arguments take what the function wrote.
void WriteBack(int32_t type, CVar &cell, const long double &wide) {
  switch (type) {
    case kTypeText:
      if (!CVar::IsStringTag(cell.tag)) return;
      if (CVar::TextRecordOf(cell) && !(cell.marks & 1)) {
        TextRecord *text = CVar::TextRecordOf(cell);
        text->length = static_cast<int32_t>(std::strlen(text->text));
      } else {
        const std::string copy = CVar::TextRecordOf(cell)->text;
        CVar::SetString(cell, copy.data(), static_cast<int32_t>(copy.size()));
      }
      return;
    case kTypeInt16Ref: CVar::SetInt(cell, static_cast<int16_t>(cell.w0.n & 0xFFFF)); return;
    case kTypeUInt16Ref: CVar::SetInt(cell, static_cast<uint16_t>(cell.w0.n & 0xFFFF)); return;
    case kTypeInt32Ref: SetIntegerOrNumber(cell, cell.w0.n); return;
    case kTypeUInt32Ref: SetIntegerOrNumber(cell, static_cast<uint32_t>(cell.w0.n)); return;
    case kTypeFloatRef: {
      float f;
      std::memcpy(&f, &cell, sizeof f);
      CVar::SetFloat(cell, f);
      return;
    }
    case kTypeDoubleRef: {
      double d;
      std::memcpy(&d, &cell, sizeof d);
      CVar::SetFloat(cell, d);
      return;
    }
    case kTypeLongDoubleRef: CVar::SetFloat(cell, wide); return;
    default: return;
  }
}

// The native result as a value cell.
void ConvertResult(int32_t type, const NativeResult &native, CVar &result) {
  switch (type) {
    case kTypeDouble: CVar::SetFloat(result, native.d); return;
    case kTypeInt32: SetIntegerOrNumber(result, static_cast<int32_t>(native.integer)); return;
    case kTypeUInt16: CVar::SetInt(result, static_cast<uint16_t>(native.integer)); return;
    case kTypeObject: {
      auto *object = static_cast<ISupports *>(native.p);
      if (!object) {
        CVar::SetLogical(result, 0);
        return;
      }
      CVar::SetObject(result, object);  // the cell takes a reference of its own
      object->Release();                // and the caller's goes
      return;
    }
    case kTypeValue: return;  // the function filled the result cell
    case kTypeLogical: CVar::SetLogical(result, static_cast<int32_t>(native.integer) != 0); return;
    case kTypeText: CVar::SetCString(result, native.p ? static_cast<const char *>(native.p) : ""); return;
    case kTypeLongDouble: CVar::SetFloat(result, native.x); return;
    case kTypeInt8: CVar::SetInt(result, static_cast<int8_t>(native.integer)); return;
    case kTypeUInt8: CVar::SetInt(result, static_cast<uint8_t>(native.integer)); return;
    case kTypeInt16: CVar::SetInt(result, static_cast<int16_t>(native.integer)); return;
    case kTypeUInt32: SetIntegerOrNumber(result, static_cast<uint32_t>(native.integer)); return;
    case kTypeFloat: CVar::SetFloat(result, native.f); return;
    case kTypeStringObject: case kTypeDateObject: {
      auto *object = static_cast<ISupports *>(native.p);
      if (!object) {
        CVar::SetLogical(result, 0);
        return;
      }
      if (type == kTypeStringObject)
        CVar::SetStringObject(result, object);
      else
        CVar::SetDateTimeObject(result, object);
      object->Release();
      return;
    }
    default: break;
  }
  if (type < kTypeInt16Ref || type > kTypeLogicalRef) {
    CVar::SetLogical(result, 0);  // no native result
    return;
  }
  // A pointer into memory the function owns, read as its type says; a null
  // pointer reads as false.
  const void *at = native.p;
  if (!at) {
    CVar::SetLogical(result, 0);
    return;
  }
  switch (type) {
    case kTypeInt16Ref: CVar::SetInt(result, *static_cast<const int16_t *>(at)); return;
    case kTypeUInt16Ref: CVar::SetInt(result, *static_cast<const uint16_t *>(at)); return;
    case kTypeInt32Ref: SetIntegerOrNumber(result, *static_cast<const int32_t *>(at)); return;
    case kTypeUInt32Ref: SetIntegerOrNumber(result, *static_cast<const uint32_t *>(at)); return;
    case kTypeFloatRef: CVar::SetFloat(result, *static_cast<const float *>(at)); return;
    case kTypeDoubleRef: CVar::SetFloat(result, *static_cast<const double *>(at)); return;
    case kTypeLongDoubleRef: {
      long double x = 0;
      std::memcpy(&x, at, 10);
      CVar::SetFloat(result, x);
      return;
    }
    default: CVar::SetLogical(result, *static_cast<const int32_t *>(at) != 0); return;
  }
}

// Makes the session that was current before the call current again, however
// the call ends: a native function may switch sessions.
class SessionRestore {
 public:
  SessionRestore() : m_session(CurrentDatabaseSession()) {}
  // A switch to the session that is current changes nothing, and nearly no
  // function switches: the switch back is made only when one did.
  ~SessionRestore() {
    if (CurrentDatabaseSession() != m_session) DatabaseLayerServices().SwitchSession(m_session);
  }
  SessionRestore(const SessionRestore &) = delete;
  SessionRestore &operator=(const SessionRestore &) = delete;

 private:
  int32_t m_session;
};

// Runs the native function's body `run`: its library current and the call's
// `this` readable while it runs, the caller's session current again after
// it. A plug-in function that raises ends the call with the error it
// reported; when the error dialog's answer resumes the run, the call goes on
// with an empty result and the by-reference arguments as the function left
// them.
template <typename Run>
void RunNative(CLoadedDLL *library, ISupports *thisObject, Run run) {
  SessionRestore session;
  CurrentDLLScope current(library);
  NativeThisScope self(thisObject);
  try {
    run();
  } catch (const CExceptionExternReturnError &) {
    RaiseExternReturnError();
  }
}
}  // namespace

void CExternFunction::ChooseCallForm() {
  if (m_convention == kCallStoredProcedure) return;
  const bool wordResult = InIntegerRegister(ResultTypeCode(m_resultType));
  const DirectForm form = DirectFormOf(m_target);
  if (form.entry && m_convention == kCallRightToLeft && m_varArgs && m_argumentTypes.empty() &&
      form.takesPart == (m_thisInterface != 0) && form.fillsResult == (m_resultType == kTypeValue) &&
      (form.fillsResult || wordResult)) {
    m_direct = form.entry;
    SetPlainValueForm(form.plainValues);
    return;
  }
  const size_t hidden = (m_thisInterface ? 1 : 0) + (m_resultType == kTypeValue ? 1 : 0);
  if (m_varArgs || m_writeBack || !wordResult || hidden + m_argumentTypes.size() > kMostDirectWords) return;
  for (int32_t type : m_argumentTypes)
    if (!InIntegerRegister(ArgumentTypeCode(type))) return;
  m_inWords = true;
}

void *CExternFunction::ThisPart(ISupports *thisObject) const {
  if (!m_thisInterface) return nullptr;
  if (!thisObject) RaiseError(257);
  void *part = thisObject->GetInterface(m_thisInterface);
  if (!part) RaiseError(258);
  return part;
}

// Inline in Call: as a layer of its own its frame cost every method call.
[[gnu::always_inline]] inline void CExternFunction::CallDirect(int argc, CVar &result, ISupports *thisObject) {
  void *part = ThisPart(thisObject);
  CVar *arguments = Registers().sp - argc;
  // The function may be redeclared, and so deleted, while it runs.
  const DirectEntry entry = m_direct;
  const int32_t resultType = m_resultType;
  NativeResult native{};
  auto run = [&](const CMethodArguments &cells) {
    RunNative(m_library, thisObject, [&] { native.integer = static_cast<ffi_arg>(entry(part, result, cells)); });
  };
  // Values are read where they lie; only names and members passed by
  // reference need cells resolved for the call. (A plain loop: the
  // library's search is unrolled for long runs, and calls pass one or two.)
  int resolving = 0;
  while (resolving < argc && !NeedsResolving(arguments[resolving])) ++resolving;
  if (resolving == argc) {
    run(CMethodArguments(argc, [&](int32_t i) { return &arguments[i]; }));
  } else {
    HeldCells holders(argc);
    run(CMethodArguments(argc, [&](int32_t i) { return ResolvedArgument(arguments[i], holders, i); }));
  }
  // Nearly every method answers a small integer.
  if (resultType == kTypeInt32 && !CVar::HoldsReference(result) && IsShownAsInteger(native.integer)) {
    result.tag = TAG_INT;
    result.w0.n = static_cast<int32_t>(native.integer);
    return;
  }
  ConvertResult(resultType, native, result);
}

namespace {
// The callee value's hold on its bound object, let go when the call is over
// however it ends (the arguments are dropped first).
class BoundObjectHold {
 public:
  explicit BoundObjectHold(ISupports *object) : m_object(object) {}
  ~BoundObjectHold() {
    if (m_object) m_object->Release();
  }
  BoundObjectHold(const BoundObjectHold &) = delete;
  BoundObjectHold &operator=(const BoundObjectHold &) = delete;

 private:
  ISupports *m_object;
};
}  // namespace

void CExternFunction::CallAtSite(int argc, CVar &callee) {
  if (!m_direct) {
    INativeFunction::CallAtSite(argc, callee);
    return;
  }
  ISupports *thisObject = callee.w12.bound.object;
  const BoundObjectHold hold(thisObject);
  // The callee's cell becomes the marker, which starts as logical false.
  callee.tag = TAG_LOGICAL;
  callee.w0.n = 0;
  callee.marks = 0;
  callee.readOnly = 0;
  InterpreterRegisters &r = Registers();
  CVar *arguments = r.sp - argc;
  r.pendingArgCount = 0;
  r.argCursor = arguments;
  CallDirect(argc, callee, thisObject);
  DropCallArguments(arguments);
}

void CExternFunction::CallInWords(int argc, CVar &result, ISupports *thisObject, void *part) {
  CVar *arguments = Registers().sp - argc;
  intptr_t words[kMostDirectWords];
  size_t first = 0;
  if (m_thisInterface) words[first++] = reinterpret_cast<intptr_t>(part);
  if (m_resultType == kTypeValue) words[first++] = reinterpret_cast<intptr_t>(&result);
  HeldCells holders(argc);
  long double wide;  // only by-reference types use it, and they are never called in words
  auto convert = [&](int i) {
    const int32_t type = m_argumentTypes[i];
    CVar &cell = type == kTypeRawCell ? arguments[i] : *ResolvedArgument(arguments[i], holders, i);
    IntegerWord(ArgumentTypeCode(type), ConvertArgument(type, arguments[i], cell, wide), words[first + i]);
  };
  if (m_convention == kCallLeftToRight)
    for (int i = argc; i-- > 0;) convert(i);
  else
    for (int i = 0; i < argc; ++i) convert(i);
  // The function may be redeclared, and so deleted, while it runs.
  const NativeEntry target = m_target;
  const int32_t resultType = m_resultType;
  const size_t count = first + static_cast<size_t>(argc);
  NativeResult native{};
  RunNative(m_library, thisObject, [&] { native.integer = CallWithWords(target, words, count); });
  ConvertResult(resultType, native, result);
}

void CExternFunction::Call(int argc, CVar &result, ISupports *thisObject) {
  Registers().pendingArgCount = 0;
  // A direct form takes any number of arguments: its entry checks them.
  if (m_direct) {
    CallDirect(argc, result, thisObject);
    return;
  }
  const int declared = static_cast<int>(m_argumentTypes.size());
  if (argc < declared || (argc > declared && !m_varArgs)) {
    char count[8];
    std::snprintf(count, sizeof count, "%2d", declared);
    RaiseErrorText(argc < declared ? 58 : 59, count);
  }
  if (m_convention == kCallStoredProcedure) {
    CallStoredProcedure(argc, result);
    return;
  }

  // The hidden parameters come first: the `this` object's interface for a
  // method, the result cell for a result of type 5.
  void *part = ThisPart(thisObject);
  if (m_inWords) {
    CallInWords(argc, result, thisObject, part);
    return;
  }
  CallInNativeForms(argc, result, thisObject, part);
}

// Out of line from Call: its scratch would make every call's frame large.
[[gnu::noinline]] void CExternFunction::CallInNativeForms(int argc, CVar &result, ISupports *thisObject, void *part) {
  const int declared = static_cast<int>(m_argumentTypes.size());
  CVar *arguments = Registers().sp - argc;
  const size_t first = (m_thisInterface ? 1 : 0) + (m_resultType == kTypeValue ? 1 : 0);
  const int extra = argc - declared;
  const size_t valueCount = first + declared + (m_varArgs ? 1 + extra : 0);
  CallScratch<NativeValue> values(valueCount);
  CallScratch<ffi_type *> types(valueCount);
  ffi_type *const pointer = ffi::ffi_type_pointer();
  for (size_t i = 0; i < valueCount; ++i) types[i] = pointer;
  size_t hidden = 0;
  if (m_thisInterface) values[hidden++].p = part;
  if (m_resultType == kTypeValue) values[hidden++].p = &result;

  // Member values read for the call are kept here; the cells they fill are
  // the ones the function sees.
  HeldCells holders(argc);
  CallScratch<CVar *> cells(argc);
  CallScratch<size_t> slots(argc);
  CallScratch<long double> wide(argc);
  auto convert = [&](int i) {
    const int32_t type = i < declared ? m_argumentTypes[i] : kTypeValue;
    cells[i] = type == kTypeRawCell ? &arguments[i] : ResolvedArgument(arguments[i], holders, i);
    const size_t slot = first + (i < declared ? i : declared + 1 + (i - declared));
    slots[i] = slot;
    values[slot] = ConvertArgument(type, arguments[i], *cells[i], wide[i]);
    types[slot] = FfiType(ArgumentTypeCode(type));
  };
  if (m_convention == kCallLeftToRight)
    for (int i = argc; i-- > 0;) convert(i);
  else
    for (int i = 0; i < argc; ++i) convert(i);
  if (m_varArgs) {
    values[first + declared].i32 = extra;
    types[first + declared] = ffi::ffi_type_sint32();
  }

  // Nearly every call passes only integers and pointers: those go straight
  // to the function; the others are described to libffi.
  ffi_type *resultFfiType = FfiType(ResultTypeCode(m_resultType));
  CallScratch<intptr_t> words(valueCount);
  const bool inWords = valueCount <= kMostDirectWords && InIntegerRegister(resultFfiType->type) &&
                      IntegerWords(types.data(), values.data(), valueCount, words.data());
  ffi_cif cif;
  CallScratch<void *> pointers(inWords ? 0 : valueCount);
  if (!inWords) {
    const unsigned fixed = static_cast<unsigned>(first + declared + (m_varArgs ? 1 : 0));
    const ffi_status prepared =
        m_varArgs ? ffi::ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, fixed, static_cast<unsigned>(valueCount),
                                          resultFfiType, types.data())
                  : ffi::ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(valueCount), resultFfiType,
                                      types.data());
    if (prepared != FFI_OK) RaiseError(188);
    for (size_t i = 0; i < valueCount; ++i) pointers[i] = &values[i];
  }

  // A script function the native code calls back may redeclare this very
  // name, which deletes this function while it runs: what the end of the
  // call needs is taken now.
  const int32_t resultType = m_resultType;
  const std::vector<int32_t> writeBackTypes = m_writeBack ? m_argumentTypes : std::vector<int32_t>();

  alignas(16) NativeResult native{};
  RunNative(m_library, thisObject, [&] {
    if (inWords)
      native.integer = CallWithWords(m_target, words.data(), valueCount);
    else
      ffi::ffi_call(&cif, m_target, &native, pointers.data());
  });
  ConvertResult(resultType, native, result);
  // Only what the function was given a pointer to can have changed: a null
  // value passed a null pointer and stays as it was.
  for (size_t i = 0; i < writeBackTypes.size(); ++i)
    if (values[slots[i]].p) WriteBack(writeBackTypes[i], *cells[i], wide[i]);
}

namespace {
// The result slot's value before a stored procedure runs: the empty value of
// the declared result type, which also tells the engine the type it comes
// back as. Types without an empty value leave the slot as it is.
void SetEmptyResult(int32_t type, CVar &result) {
  switch (type) {
    case kTypeDouble: case kTypeLongDouble: case kTypeFloat: case kTypeFloatRef: case kTypeDoubleRef:
    case kTypeLongDoubleRef:
      CVar::SetFloat(result, 0);
      break;
    case kTypeInt32: case kTypeUInt16: case kTypeInt8: case kTypeUInt8: case kTypeInt16: case kTypeUInt32:
    case kTypeInt16Ref: case kTypeUInt16Ref: case kTypeInt32Ref: case kTypeUInt32Ref:
      CVar::SetInt(result, 0);
      break;
    case kTypeText: CVar::SetCString(result, ""); break;  // the output layout gives it room for 255
    case 10: CVar::SetBlank(result, TAG_BLANK_DATE, 0); break;
    case 14: CVar::SetBlank(result, TAG_BLANK_TIME, 0); break;
    case 15: CVar::SetBlank(result, TAG_BLANK_DATETIME, 0); break;
    case kTypeLogicalRef: CVar::SetLogical(result, 0); break;
    default: break;
  }
}

int32_t DirectionOfType(int32_t type) {
  switch (type) {
    case 3: return kProcedureOutput;
    case 11: return kProcedureInputOutput;
    default: return kProcedureInput;
  }
}
}  // namespace

void CExternFunction::CallStoredProcedure(int argc, CVar &result) {
  CVar *arguments = Registers().sp - argc;
  SetErrorWord(0);
  // The database and the declaration are held for the call: a database
  // that closes meanwhile deletes this function.
  std::shared_ptr<IProcedureDatabase> database = m_database;
  const std::vector<int32_t> types = m_argumentTypes;
  const int32_t resultType = m_resultType;
  database->BeforeProcedureCall();
  std::unique_ptr<ISqlQuery> query = database->CreateQuery();
  // An argument passed by reference takes its output in the variable; a
  // member's value is read into a holder, which an output cannot reach.
  HeldCells holders(argc);
  try {
    query->SetProcedureName(m_exportName);
    const bool hasResult = resultType != kTypeVoid;
    const int32_t first = hasResult ? 1 : 0;
    query->SetParameterCount(first + argc);
    if (hasResult) {
      SetEmptyResult(resultType, result);
      query->BindParameter(0, kProcedureResult, &result);
    }
    for (int i = 0; i < argc; ++i)
      query->BindParameter(first + i, DirectionOfType(types[static_cast<size_t>(i)]),
                           ResolvedArgument(arguments[i], holders, i));
    query->Prepare();
    query->Execute();
    query->ReadOutputParameters();
  } catch (const CEndIntExecException &end) {
    if (end.m_code != kEndExecModalDialogError) throw;
  }
  if (query->KeepOpen()) database->KeepQuery(std::move(query));
  if (resultType == kTypeVoid) CVar::SetLogical(result, 0);
}

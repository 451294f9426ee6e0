// Class descriptors: the static description of a script-visible native class
// (its script name, properties, methods and events) from which the run time
// makes the class's map on first use. Property descriptors are also what the
// property inspector and the source writer read. Each accessor, builder,
// stream test, action and method names one operation of one interface of the
// native object; the templates at the end turn such an operation into the
// plain function that the wrapper (or the native-function call) calls with
// the interface part it fetched.
#pragma once

#include <cstdint>

class ISupports;
struct CVar;

// ---- Property value types: how a value travels between script and accessor ----
constexpr int32_t kPropTypeInteger = 1;      // also 32 and 33
constexpr int32_t kPropTypeLogical = 2;
constexpr int32_t kPropTypeNumber = 3;       // 80-bit float
constexpr int32_t kPropTypeObject = 4;
constexpr int32_t kPropTypeText = 5;         // also 7, 9, 18 to 24, 26 to 28, 30
constexpr int32_t kPropTypeValue = 6;        // a value cell by pointer; also 29
constexpr int32_t kPropTypeEnumeration = 8;  // an integer restricted to the enumeration list
constexpr int32_t kPropTypeMethod = 12;      // the kind the member reader reports for methods
constexpr int32_t kPropTypeEvent = 13;       // and for events
constexpr int32_t kPropTypeTextReadOnly = 14;  // read as text, writing does nothing
constexpr int32_t kPropTypeValueOrText = 15;   // read as a value cell, written as text

// The form a value of a type takes in one direction.
enum class PropertyTravel { None, Integer, Logical, Number, Object, Cell, Text };
PropertyTravel ReadTravelOf(int32_t type);
PropertyTravel WriteTravelOf(int32_t type);

// ---- Property flags ----
constexpr uint32_t kPropReadOnly = 0x1;          // writing raises 282
constexpr uint32_t kPropReportedProtected = 0x2;  // added by the member reader, never in a row
constexpr uint32_t kPropNeverStreamed = 0x20;
constexpr uint32_t kPropAlwaysStreamed = 0x100;
constexpr uint32_t kPropStreamedWhenChanged = 0x200;  // written when it differs from the default
constexpr uint32_t kPropHasBuilder = 0x400;
constexpr uint32_t kPropHasStreamTest = 0x1000;
constexpr uint32_t kPropStreamedInline = 0x10000;  // an object value is written inline

// A property's value on its way between the wrapper and the accessor; the
// field that the value type's travel form names is the one used.
struct PropertyValue {
  int32_t n = 0;  // integers, enumerations, logicals (0 or 1)
  long double x = 0;
  const char *text = nullptr;
  ISupports *object = nullptr;
  CVar *cell = nullptr;
};

// An accessor reads with set 0 (filling `value`) and writes with set 1.
using PropertyAccessor = void (*)(void *part, PropertyValue &value, int set);
// Runs a property builder (a dialog) for the wrapping object.
using PropertyBuilder = int (*)(void *part, ISupports *wrapper);
// A stream test or an action, called with the interface part alone.
using PartOperation = int (*)(void *part);
// A native function's entry, called with the native forms its type codes
// give (extern_function.h); for a method the interface part comes first.
using NativeEntry = void (*)();

// A property default: a number or logical value itself, a pointer to an
// 80-bit float for numbers, a text for text types, an object for objects.
union PropertyDefault {
  int32_t n;
  const long double *x;
  const char *text;
  ISupports *object;
};

struct PropertyDescriptor {
  uint32_t identifier;  // the row's number, by which `IProperties` addresses it
  int16_t nameLength;   // -1 until the class map is first made
  const char *name;
  int32_t group;        // the inspector's group
  int32_t type;
  uint32_t flags;
  int32_t interfaceId;  // the native object's interface that implements it
  PropertyAccessor accessor;
  PropertyDefault defaultValue;
  uint32_t enumList;    // resource number of the choices; 0 for none
  PropertyBuilder builder;
  PartOperation streamTest;
  PartOperation action;
};

// A row of the run-time classes' kind: no default, no choices, no builder,
// stream test or action.
constexpr PropertyDescriptor PlainPropertyRow(uint32_t id, const char *name, int32_t type, uint32_t flags,
                                              int32_t interfaceId, PropertyAccessor accessor, int32_t group = 0) {
  return PropertyDescriptor{id, -1, name, group, type, flags, interfaceId, accessor, {}, 0, nullptr, nullptr, nullptr};
}

// A native function's signature: the low 15 bits of `word` count the type
// codes (the result's first), bit 0x8000 marks variable arguments.
struct NativeSignature {
  uint32_t word;
  const int32_t *types;
};
constexpr uint32_t kSignatureVarArgs = 0x8000;

struct MethodDescriptor {
  int16_t nameLength;  // -1 until first use; 0 ends a class's list
  const char *name;
  int32_t interfaceId;
  NativeEntry entry;
  const NativeSignature *signature;
};

// The end of a class's event list.
constexpr int32_t kEndOfEvents = -1;

struct ClassDescriptor {
  const char *className;
  PropertyDescriptor *const *properties;  // ends with null
  MethodDescriptor *methods;              // ends with a record of name length 0
  const int32_t *events;                  // ends with kEndOfEvents
  // The native object answers each interface by its class, the same part
  // for its whole life, and not by its state: its wrapper may keep a part
  // it was given.
  bool partsByClass = false;
};

// ---- Operations of an interface as plain functions ----
// Each template takes the operation and, when the operation is inherited
// from a base interface, the interface whose part the caller hands over.
template <typename>
struct OperationOf;
template <typename C, typename R, typename... A>
struct OperationOf<R (C::*)(A...)> {
  using Interface = C;
  // A method's entry: the interface part first, then the operation's own
  // arguments.
  template <typename I, auto Op>
  static R Call(void *part, A... args) {
    return (static_cast<I *>(part)->*Op)(args...);
  }
};

namespace accessor_detail {
// One overload per shape an interface's property operation may have: a
// getter and setter in one (value, set), a getter alone (read-only rows), or
// the value-cell and generic forms.
template <typename I>
void Call(I *self, int32_t (I::*op)(int32_t, int), PropertyValue &v, int set) { v.n = (self->*op)(v.n, set); }
template <typename I>
void Call(I *self, long double (I::*op)(long double, int), PropertyValue &v, int set) { v.x = (self->*op)(v.x, set); }
template <typename I>
void Call(I *self, const char *(I::*op)(const char *, int), PropertyValue &v, int set) {
  v.text = (self->*op)(v.text, set);
}
template <typename I>
void Call(I *self, ISupports *(I::*op)(ISupports *, int), PropertyValue &v, int set) {
  v.object = (self->*op)(v.object, set);
}
template <typename I>
void Call(I *self, void (I::*op)(CVar &, int), PropertyValue &v, int set) { (self->*op)(*v.cell, set); }
template <typename I>
void Call(I *self, void (I::*op)(PropertyValue &, int), PropertyValue &v, int set) { (self->*op)(v, set); }
template <typename I>
void Call(I *self, int32_t (I::*op)(), PropertyValue &v, int set) { if (!set) v.n = (self->*op)(); }
template <typename I>
void Call(I *self, long double (I::*op)(), PropertyValue &v, int set) { if (!set) v.x = (self->*op)(); }
template <typename I>
void Call(I *self, const char *(I::*op)(), PropertyValue &v, int set) { if (!set) v.text = (self->*op)(); }
template <typename I>
void Call(I *self, ISupports *(I::*op)(), PropertyValue &v, int set) { if (!set) v.object = (self->*op)(); }
}  // namespace accessor_detail

// The accessor of a property implemented by operation `Op`.
template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
void Accessor(void *part, PropertyValue &value, int set) {
  accessor_detail::Call<I>(static_cast<I *>(part), Op, value, set);
}

template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
int Builder(void *part, ISupports *wrapper) {
  return (static_cast<I *>(part)->*Op)(wrapper);
}

template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
NativeEntry MethodEntry() {
  return reinterpret_cast<NativeEntry>(&OperationOf<decltype(Op)>::template Call<I, Op>);
}

// Any plain function as a native entry.
template <typename R, typename... A>
NativeEntry NativeEntryOf(R (*function)(A...)) {
  return reinterpret_cast<NativeEntry>(function);
}
template <typename R, typename... A>
NativeEntry NativeEntryOf(R (*function)(A..., ...)) {
  return reinterpret_cast<NativeEntry>(function);
}

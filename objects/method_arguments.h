// The arguments of a built-in method declared with variable arguments. The
// native-call layer hands such a method its interface part, the count of the
// arguments and each argument as the address of its value cell; a method
// reads them here, checks their number against its limits (errors 58 and 59
// with the limit as text) and reads each as the type it needs. The entry
// templates turn a function over (interface, arguments) into the plain
// variable-argument function that a method descriptor names, and keep beside
// it a direct form that the native-call layer calls with the cells as they
// are, without packing them into a variable-argument list.
#pragma once

#include "objects/class_descriptor.h"
#include "script/vm/calls.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

struct CVar;

class CMethodArguments {
 public:
  CMethodArguments(int32_t count, va_list list);
  // Argument i is the cell `cellOf(i)` gives, asked first to last.
  template <typename CellOf>
  CMethodArguments(int32_t count, CellOf cellOf) : m_cells(m_inline), m_count(count > 0 ? count : 0) {
    if (m_count > kInlineCount) {
      m_more.resize(static_cast<size_t>(m_count));
      m_cells = m_more.data();
    }
    for (int32_t i = 0; i < m_count; ++i) m_cells[i] = cellOf(i);
  }
  CMethodArguments(const CMethodArguments &other);
  CMethodArguments &operator=(const CMethodArguments &) = delete;

  int32_t Count() const { return m_count; }
  bool Has(int32_t i) const { return i < Count(); }
  // The cell of argument i, as the caller passed it: never change it.
  const CVar &operator[](int32_t i) const { return *m_cells[i]; }
  // Every argument's cell.
  std::span<const CVar *const> Cells() const { return {m_cells, static_cast<size_t>(m_count)}; }

  // False, after raising 58 or 59 with the limit as text, when the count
  // lies outside minimum..maximum.
  bool CheckCount(int32_t minimum, int32_t maximum) const {
    return (Count() >= minimum && Count() <= maximum) || RaiseCountError(minimum, maximum);
  }
  // The one optional text argument of a constructor (empty when none is
  // given). False, after raising 58/59 or 163, for more arguments or one
  // that is not a string.
  bool OptionalText(std::string &text) const;

 private:
  // Raises 58 or 59 for a count outside minimum..maximum; false.
  bool RaiseCountError(int32_t minimum, int32_t maximum) const;
  // Nearly every call passes a few arguments: their addresses stay in the
  // object, so a call of a built-in method allocates nothing.
  static constexpr int32_t kInlineCount = 8;
  const CVar *m_inline[kInlineCount];
  std::vector<const CVar *> m_more;
  const CVar **m_cells;
  int32_t m_count;
};

// ---- Direct forms ----
// The direct form of an entry: the same call over the argument cells as they
// are. It answers the word the entry returns (0 for an entry that fills the
// result cell), which the native-call layer converts by the result's type
// code as it converts the entry's.
using DirectEntry = intptr_t (*)(void *part, CVar &result, const CMethodArguments &arguments);
struct DirectForm {
  DirectEntry entry = nullptr;  // null: the entry has none
  bool takesPart = false;       // the entry takes the `this` object's interface part first
  bool fillsResult = false;     // the entry takes the result cell (result type 5)
  // The method's plain-value form (INativeFunction), when it has one.
  INativeFunction::PlainValueCall plainValues = nullptr;
};
// Keeps `form` as the direct form of `entry`, and answers `entry`.
NativeEntry KeepDirectForm(NativeEntry entry, DirectForm form);
// The direct form kept for `entry`; one without an entry when none was.
DirectForm DirectFormOf(NativeEntry entry);

// A method whose result the native-call layer converts by its type code.
template <typename I, typename R, R (*Method)(I &, const CMethodArguments &)>
R VarArgsEntry(void *part, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  return Method(*static_cast<I *>(part), arguments);
}
template <typename I, typename R, R (*Method)(I &, const CMethodArguments &)>
intptr_t VarArgsDirect(void *part, CVar &, const CMethodArguments &arguments) {
  static_assert(std::is_integral_v<R> || std::is_pointer_v<R>, "the answer comes back as one word");
  if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<intptr_t>(Method(*static_cast<I *>(part), arguments));
  else
    return static_cast<intptr_t>(Method(*static_cast<I *>(part), arguments));
}

// A method that fills the result cell itself (result type 5).
template <typename I, void (*Method)(I &, CVar &, const CMethodArguments &)>
void VarArgsValueEntry(void *part, CVar *result, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  Method(*static_cast<I *>(part), *result, arguments);
}
template <typename I, void (*Method)(I &, CVar &, const CMethodArguments &)>
intptr_t VarArgsValueDirect(void *part, CVar &result, const CMethodArguments &arguments) {
  Method(*static_cast<I *>(part), result, arguments);
  return 0;
}

template <typename I, typename R, R (*Method)(I &, const CMethodArguments &)>
NativeEntry VarArgsMethod() {
  static const NativeEntry entry = KeepDirectForm(reinterpret_cast<NativeEntry>(&VarArgsEntry<I, R, Method>),
                                                  {&VarArgsDirect<I, R, Method>, true, false});
  return entry;
}
// The same method with a plain-value form.
template <typename I, typename R, R (*Method)(I &, const CMethodArguments &), INativeFunction::PlainValueCall Plain>
NativeEntry VarArgsMethodWithPlainValues() {
  static const NativeEntry entry = KeepDirectForm(reinterpret_cast<NativeEntry>(&VarArgsEntry<I, R, Method>),
                                                  {&VarArgsDirect<I, R, Method>, true, false, Plain});
  return entry;
}

template <typename I, void (*Method)(I &, CVar &, const CMethodArguments &)>
NativeEntry VarArgsValueMethod() {
  static const NativeEntry entry = KeepDirectForm(reinterpret_cast<NativeEntry>(&VarArgsValueEntry<I, Method>),
                                                  {&VarArgsValueDirect<I, Method>, true, true});
  return entry;
}

// An interface operation (result cell, arguments) as such a method.
template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
void CallValueOperation(I &part, CVar &result, const CMethodArguments &arguments) {
  (part.*Op)(result, arguments);
}
template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
NativeEntry VarArgsValueOperation() {
  return VarArgsValueMethod<I, &CallValueOperation<Op, I>>();
}

// A global built-in without a `this` that fills the result cell.
template <void (*Function)(CVar &, const CMethodArguments &)>
void VarArgsValueFunctionEntry(CVar *result, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  Function(*result, arguments);
}
template <void (*Function)(CVar &, const CMethodArguments &)>
intptr_t VarArgsValueFunctionDirect(void *, CVar &result, const CMethodArguments &arguments) {
  Function(result, arguments);
  return 0;
}
template <void (*Function)(CVar &, const CMethodArguments &)>
NativeEntry VarArgsValueFunction() {
  static const NativeEntry entry = KeepDirectForm(reinterpret_cast<NativeEntry>(&VarArgsValueFunctionEntry<Function>),
                                                  {&VarArgsValueFunctionDirect<Function>, false, true});
  return entry;
}

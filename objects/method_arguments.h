// The arguments of a built-in method declared with variable arguments. The
// native-call layer hands such a method its interface part, the count of the
// arguments and each argument as the address of its value cell; a method
// reads them here, checks their number against its limits (errors 58 and 59
// with the limit as text) and reads each as the type it needs. The entry
// templates turn a function over (interface, arguments) into the plain
// variable-argument function that a method descriptor names.
#pragma once

#include "objects/class_descriptor.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CVar;

class CMethodArguments {
 public:
  CMethodArguments(int32_t count, va_list list);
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
  bool CheckCount(int32_t minimum, int32_t maximum) const;
  // The one optional text argument of a constructor (empty when none is
  // given). False, after raising 58/59 or 163, for more arguments or one
  // that is not a string.
  bool OptionalText(std::string &text) const;

 private:
  // Nearly every call passes a few arguments: their addresses stay in the
  // object, so a call of a built-in method allocates nothing.
  static constexpr int32_t kInlineCount = 8;
  const CVar *m_inline[kInlineCount];
  std::vector<const CVar *> m_more;
  const CVar **m_cells;
  int32_t m_count;
};

// A method whose result the native-call layer converts by its type code.
template <typename I, typename R, R (*Method)(I &, const CMethodArguments &)>
R VarArgsEntry(void *part, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  return Method(*static_cast<I *>(part), arguments);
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

template <typename I, typename R, R (*Method)(I &, const CMethodArguments &)>
NativeEntry VarArgsMethod() {
  return reinterpret_cast<NativeEntry>(&VarArgsEntry<I, R, Method>);
}

template <typename I, void (*Method)(I &, CVar &, const CMethodArguments &)>
NativeEntry VarArgsValueMethod() {
  return reinterpret_cast<NativeEntry>(&VarArgsValueEntry<I, Method>);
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
NativeEntry VarArgsValueFunction() {
  return reinterpret_cast<NativeEntry>(&VarArgsValueFunctionEntry<Function>);
}

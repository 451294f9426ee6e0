// What the `_sys` objects share: reading their arguments as texts and
// logicals, raising the error that ends a method, and the method rows and
// factories of their class descriptors.
#pragma once

#include <string>

#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/class_map.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"

// Argument i as a text; false after raising 163 (a string is expected) for
// a value of another type. A missing argument gives "".
bool TextArgument(const CMethodArguments &arguments, int32_t i, std::string &out);
// Argument i as a logical; false when it is missing.
bool LogicalArgument(const CMethodArguments &arguments, int32_t i);
// Raises the error with the text; a warning path that returns ends the
// method all the same.
[[noreturn]] void RaiseSysError(int number, const std::string &text);

// The rows of the descriptors: methods with variable arguments whose result
// is logical, an integer, or a value cell the method fills.
extern const NativeSignature kSysLogicalSignature;
extern const NativeSignature kSysIntegerSignature;
extern const NativeSignature kSysValueSignature;
extern PropertyDescriptor *const kSysClassNameOnly[];
extern const int32_t kSysNoEvents[];
constexpr MethodDescriptor kSysEndOfMethods = {0, nullptr, 0, nullptr, nullptr};

template <typename I, int32_t (I::*Op)(const CMethodArguments &)>
int32_t SysCall(I &object, const CMethodArguments &arguments) {
  return (object.*Op)(arguments);
}
template <typename I, void (I::*Op)(CVar &, const CMethodArguments &)>
void SysCallValue(I &object, CVar &result, const CMethodArguments &arguments) {
  (object.*Op)(result, arguments);
}
template <typename I, int Id, int32_t (I::*Op)(const CMethodArguments &)>
MethodDescriptor SysLogicalMethod(const char *name) {
  return {-1, name, Id, VarArgsMethod<I, int32_t, SysCall<I, Op>>(), &kSysLogicalSignature};
}
template <typename I, int Id, int32_t (I::*Op)(const CMethodArguments &)>
MethodDescriptor SysIntegerMethod(const char *name) {
  return {-1, name, Id, VarArgsMethod<I, int32_t, SysCall<I, Op>>(), &kSysIntegerSignature};
}
template <typename I, int Id, void (I::*Op)(CVar &, const CMethodArguments &)>
MethodDescriptor SysValueMethod(const char *name) {
  return {-1, name, Id, VarArgsValueMethod<I, SysCallValue<I, Op>>(), &kSysValueSignature};
}

// A new `_sys` object's face, wrapped by its class's map, with a reference
// for the caller; the face holds the object.
template <typename T>
ISupports *NewSysObject(const ClassDescriptor &descriptor, CDispatchMap *&classMap) {
  T *object = new T;
  ISupports *face = NewClassWrapper(object, descriptor, classMap);
  object->Release();
  return face;
}

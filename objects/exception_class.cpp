// The class descriptor of the Exception object and its creation behind its
// automation wrapper.
#include "objects/exception_class.h"

#include "foundation/interface_ids.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "script/vm/orvik_exception.h"

// ---- The class descriptor ----
// Scripts read what a catch clause received, and set what they throw,
// through the two properties; `new Exception()` makes an empty one.

namespace {
PropertyDescriptor codeRow = PlainPropertyRow(kPropIdExceptionCode, "code", kPropTypeInteger, 0, IID_IOrvikException,
                                              Accessor<&IOrvikException::Code>);
PropertyDescriptor messageRow = PlainPropertyRow(kPropIdExceptionMessage, "message", kPropTypeText, 0,
                                                 IID_IOrvikException, Accessor<&IOrvikException::Message>);
PropertyDescriptor *const exceptionProperties[] = {&ClassNameRow, &codeRow, &messageRow, nullptr};
MethodDescriptor noMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t exceptionClassNoEvents[] = {kEndOfEvents};
const ClassDescriptor exceptionClass = {"Exception", exceptionProperties, noMethods, exceptionClassNoEvents};
CDispatchMap *exceptionClassMap = nullptr;

constexpr int32_t exceptionClassConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor exceptionClassConstructorRecord = {"Exception::Exception", NativeEntryOf(&NewExceptionObject), 1,
                                             exceptionClassConstructorTypes};
[[maybe_unused]] const bool exceptionClassRegistered = RegisterBuiltinDescriptor(exceptionClassConstructorRecord);
}  // namespace

ISupports *NewExceptionObject() {
  auto *exception = new COrvikException;
  return HandOverToFace(*exception, WrapperOf(exception, exception->WrapperLink(), exceptionClass, exceptionClassMap));
}

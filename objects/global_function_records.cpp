// The declaration of the interpreter's global functions (escape, unescape,
// eval, parseInt, parseFloat) with the built-in registry.
#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "script/vm/global_functions.h"

namespace {

// A global function over the argument cells as a built-in that reads its
// arguments.
template <void (*Function)(CVar &, GlobalArguments)>
void OverCells(CVar &result, const CMethodArguments &arguments) {
  Function(result, arguments.Cells());
}

constexpr int32_t globalFunctionRecordsValueResult[] = {kTypeValue};
const BuiltinDescriptor escapeRecord = {"escape", VarArgsValueFunction<&OverCells<&Escape>>(), 1 | kBuiltinVarArgs,
                                        globalFunctionRecordsValueResult};
const BuiltinDescriptor unescapeRecord = {"unescape", VarArgsValueFunction<&OverCells<&Unescape>>(),
                                          1 | kBuiltinVarArgs, globalFunctionRecordsValueResult};
const BuiltinDescriptor evalRecord = {"eval", VarArgsValueFunction<&OverCells<&Eval>>(), 1 | kBuiltinVarArgs,
                                      globalFunctionRecordsValueResult};
const BuiltinDescriptor parseIntRecord = {"parseInt", VarArgsValueFunction<&OverCells<&ParseInt>>(),
                                          1 | kBuiltinVarArgs, globalFunctionRecordsValueResult};
const BuiltinDescriptor parseFloatRecord = {"parseFloat", VarArgsValueFunction<&OverCells<&ParseFloat>>(),
                                            1 | kBuiltinVarArgs, globalFunctionRecordsValueResult};
// Three initialisers, as the functions come in three families.
const bool escapeRegistered = RegisterBuiltinDescriptor(escapeRecord) && RegisterBuiltinDescriptor(unescapeRecord);
const bool evalRegistered = RegisterBuiltinDescriptor(evalRecord);
const bool parseRegistered = RegisterBuiltinDescriptor(parseIntRecord) && RegisterBuiltinDescriptor(parseFloatRecord);

}  // namespace

// Named by the object model's start-up, so that programs keep this module.
extern const bool globalFunctionsRegistered = escapeRegistered && evalRegistered && parseRegistered;

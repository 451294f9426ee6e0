// The built-ins behind the xBase commands and functions: one record per
// command handler name and per function name, registered with the built-in
// registry, each calling the handler its floor installed.
#include "objects/xbase_handlers.h"

#include "foundation/missing_service.h"
#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"

#include <array>
#include <utility>

namespace {

// Indexed by the numeric value of XbaseFunction, so the order here must follow that enum. The
// assertion below catches a missing or extra name, but not two that are swapped.
constexpr const char *kFunctionNames[] = {"alias",   "used",  "select", "dbf",   "recno", "reccount",
                                          "eof",     "bof",   "deleted", "found", "type",  "rlock",
                                          "flock",   "order", "tag",    "key",   "seek",  "upper",
                                          "lupdate", "str",   "dtos",  "fcount", "field"};
static_assert(std::size(kFunctionNames) == kXbaseFunctionCount);

// The table is a local static, built on first use, so a handler can be installed even from another
// module's static initializer. Entries start empty.
std::array<XbaseHandler, kXbaseCommandCount> &CommandHandlers() {
  static std::array<XbaseHandler, kXbaseCommandCount> handlers{};
  return handlers;
}
std::array<XbaseHandler, kXbaseFunctionCount> &FunctionHandlers() {
  static std::array<XbaseHandler, kXbaseFunctionCount> handlers{};
  return handlers;
}

// Emptiness is tested at call time rather than at registration, so a built-in can be registered
// before its handler is installed.
void CallInstalled(XbaseHandler handler, CVar &result, const CMethodArguments &arguments) {
  if (!handler) FailMissingService(kErrorServiceMissing);
  handler(result, arguments);
}

template <size_t I>
void CommandEntry(CVar &result, const CMethodArguments &arguments) {
  CallInstalled(CommandHandlers()[I], result, arguments);
}
template <size_t I>
void FunctionEntry(CVar &result, const CMethodArguments &arguments) {
  CallInstalled(FunctionHandlers()[I], result, arguments);
}

constexpr int32_t kValueResult[] = {kTypeValue};

template <size_t... I>
std::array<BuiltinDescriptor, sizeof...(I)> CommandRecords(std::index_sequence<I...>) {
  return {BuiltinDescriptor{XbaseSyntaxOf(static_cast<XbaseCommand>(I)).handlerName,
                            VarArgsValueFunction<&CommandEntry<I>>(), 1 | kBuiltinVarArgs, kValueResult}...};
}
template <size_t... I>
std::array<BuiltinDescriptor, sizeof...(I)> FunctionRecords(std::index_sequence<I...>) {
  return {BuiltinDescriptor{kFunctionNames[I], VarArgsValueFunction<&FunctionEntry<I>>(), 1 | kBuiltinVarArgs,
                            kValueResult}...};
}

// Both record arrays must stay above xbaseHandlersRegistered: initialization within a file runs
// top to bottom, and RegisterAll reads them.
const std::array<BuiltinDescriptor, kXbaseCommandCount> commandRecords =
    CommandRecords(std::make_index_sequence<kXbaseCommandCount>());
const std::array<BuiltinDescriptor, kXbaseFunctionCount> functionRecords =
    FunctionRecords(std::make_index_sequence<kXbaseFunctionCount>());

// Returns a value only so that a variable's initializer can run it at start-up.
bool RegisterAll() {
  for (const BuiltinDescriptor &record : commandRecords) RegisterBuiltinDescriptor(record);
  for (const BuiltinDescriptor &record : functionRecords) RegisterBuiltinDescriptor(record);
  return true;
}

}  // namespace

// Named by the object model's start-up, so that programs keep this module.
extern const bool xbaseHandlersRegistered = RegisterAll();

const char *XbaseFunctionName(XbaseFunction function) { return kFunctionNames[static_cast<size_t>(function)]; }

// Overwrites whatever the slot held; an empty handler makes later calls fail as a missing service
// again. The index is not range-checked.
void InstallXbaseCommand(XbaseCommand command, XbaseHandler handler) {
  CommandHandlers()[static_cast<size_t>(command)] = handler;
}

void InstallXbaseFunction(XbaseFunction function, XbaseHandler handler) {
  FunctionHandlers()[static_cast<size_t>(function)] = handler;
}

// The handlers of the xBase commands and functions: the floors that carry
// them out (the tables, the run-time settings) install a handler for each
// at start-up, and the object model declares every command's handler name
// and every function's name as a built-in that calls the installed handler.
// A command or function whose handler is missing fails with error 16 when it
// runs, so that a program started without the floor it needs never goes on
// as if it had been carried out.
#pragma once

#include "script/compiler/xbase_syntax.h"

#include <cstdint>
#include <string_view>

struct CVar;
class CMethodArguments;

// The xBase functions that scripts call by their plain names.
enum class XbaseFunction : uint8_t {
  kAlias,
  kUsed,
  kSelect,
  kDbf,
  kRecno,
  kReccount,
  kEof,
  kBof,
  kDeleted,
  kFound,
  kType,
  kRlock,
  kFlock,
  kOrder,
  kTag,
  kKey,
  kSeek,
  kUpper,
  kLupdate,
  kStr,
  kDtos,
  kFcount,
  kField,
  kCount
};
constexpr int kXbaseFunctionCount = static_cast<int>(XbaseFunction::kCount);

// The function's script name ("alias").
const char *XbaseFunctionName(XbaseFunction function);

// A handler gets the arguments as value cells (a command's as its row in
// xbase_syntax.h lists them) and may fill the result cell; a command's
// result is dropped.
using XbaseHandler = void (*)(CVar &result, const CMethodArguments &arguments);

// Installs the handler, replacing any installed before; null uninstalls.
void InstallXbaseCommand(XbaseCommand command, XbaseHandler handler);
void InstallXbaseFunction(XbaseFunction function, XbaseHandler handler);

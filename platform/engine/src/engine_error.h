// How a failure travels inside the engine: code throws EngineError with the
// result code, the context entries the caller may read (object, table, file
// or user names...) and deeper causes; the operation's entry point catches it
// into the session's error state and returns the code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/include/corda/codes.h"


struct ErrorCause {
  ENGResult code;
  int native;  // errno or a server's own code
  std::string text;
};

struct EngineError {
  ENGResult code;
  std::map<int, std::string> context;
  std::string detail;               // replaces the code's own message in stack entry 1 when set
  std::vector<ErrorCause> causes;   // stack entries 2, 3, ...
};

[[noreturn]] void Fail(ENGResult code, std::string detail = std::string());
[[noreturn]] void FailWith(ENGResult code, int context, const std::string &text, std::string detail = std::string());
// An operating-system failure: kEngOsErrorBase | errno, with strerror as the cause.
[[noreturn]] void FailOs(int error, const std::string &file);
// An on-demand library or one of its entries that cannot be had: the driver
// is unavailable, with the library's file as context.
[[noreturn]] void FailDriverUnavailable(const char *file, const std::string &why);

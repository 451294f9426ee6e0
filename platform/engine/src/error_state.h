// The error state of one session: what the last failing operation reported,
// read back through EngineGetErrorMessageText, EngineGetErrorContextEntry and
// EngineGetErrorStackEntry. Every other operation clears it on entry.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"

class ErrorState {
 public:
  void Clear();
  void Record(const EngineError &error);
  // As Record of a failure with no context and no causes, taking its detail.
  void RecordDetail(ENGResult code, std::string detail);
  // Entry 1 is the failure itself, 2 and on its causes; null past the end.
  const ErrorCause *StackEntry(int i) const;
  const std::string *Context(int entry) const;

 private:
  std::vector<ErrorCause> stack_;
  std::map<int, std::string> context_;
};

// Our English message of a code (at most 127 characters); null for a code
// the engine does not know.
const char *MessageText(ENGResult code);

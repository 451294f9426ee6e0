// The operations that read the last failure back: message texts, context
// entries and the error stack. They leave the error state as it is, so they
// do not run under the entry guard.
#include "platform/engine/src/engine_state.h"

namespace {
constexpr size_t kMessageRoom = 128;
constexpr size_t kContextRoom = 261;
}  // namespace

ENGINE_API ENGResult EngineGetErrorMessageText(ENGResult code, char *text) {
  if (!text) return kEngNotApplicable;
  const char *message = MessageText(code);
  CopyText(text, message ? message : "", kMessageRoom);
  return message ? kEngOk : kEngNotApplicable;
}

ENGINE_API ENGResult EngineGetErrorContextEntry(uint16_t entry, char *text) {
  if (!text) return kEngNotApplicable;
  const std::string *value = CurrentErrors().Context(entry);
  CopyText(text, value ? *value : "", kContextRoom);
  return value ? kEngOk : kEngNotApplicable;
}

ENGINE_API ENGResult EngineGetErrorStackEntry(uint16_t entry, int32_t *native, char *text) {
  const ErrorCause *cause = CurrentErrors().StackEntry(entry);
  if (native) *native = cause ? cause->native : 0;
  if (text) CopyText(text, cause ? cause->text : "", kMessageRoom);
  return cause ? cause->code : ENGResult(kEngOk);
}

// The failure of a call through an interface nobody installed.
#include "script/vm/missing_service.h"

#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"

namespace {
constexpr int kOperationNotAllowed = 16;
}  // namespace

void FailMissingVmService() {
  RaiseError(kOperationNotAllowed);
  throw CEndIntExecException(kEndExecSkipStatement);
}

// The failure of a call through an interface nobody installed.
#include "foundation/missing_service.h"

#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"

void FailMissingService(int errorNumber) {
  RaiseError(errorNumber);
  throw CEndIntExecException(kEndExecSkipStatement);
}

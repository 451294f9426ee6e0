// The raise of errors that end the statement.
#include "script/vm/vm_errors.h"

#include "foundation/runtime_error.h"
#include "foundation/interpreter_exceptions.h"

void RaiseStatementError(int number, const char *text) {
  RaiseErrorText(number, text ? text : "");
  throw CEndIntExecException(kEndExecSkipStatement);
}

void RaiseStatementTypeError(int message) {
  RaiseTypeError(message);
  throw CEndIntExecException(kEndExecSkipStatement);
}

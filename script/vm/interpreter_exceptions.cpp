// The runtime classes of the interpreter's exceptions.
#include "script/vm/interpreter_exceptions.h"

IMPLEMENT_DYNAMIC(CEndIntExecException, CUserException)
IMPLEMENT_DYNAMIC(CEndExprEvalException, CUserException)
IMPLEMENT_DYNAMIC(CRuntimeException, CUserException)
IMPLEMENT_DYNAMIC(CEndPromptException, CUserException)
IMPLEMENT_DYNAMIC(CEndSuspendException, CUserException)
IMPLEMENT_DYNAMIC(CEndApplicationException, CUserException)
IMPLEMENT_DYNAMIC(CUnCaughtException, CUserException)
IMPLEMENT_DYNAMIC(CCancelHTMLProgramException, CUserException)

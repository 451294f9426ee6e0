// The runtime classes of the interpreter's exceptions.
#include "script/vm/interpreter_exceptions.h"

#include <utility>

// Gives each exception class its MFC run-time class record under CUserException, so IsKindOf can
// tell them apart; the run-time error also composes its message once, at construction.
IMPLEMENT_DYNAMIC(CEndIntExecException, CUserException)
IMPLEMENT_DYNAMIC(CEndExprEvalException, CUserException)
IMPLEMENT_DYNAMIC(CRuntimeException, CUserException)
IMPLEMENT_DYNAMIC(CEndPromptException, CUserException)
IMPLEMENT_DYNAMIC(CEndSuspendException, CUserException)
IMPLEMENT_DYNAMIC(CEndApplicationException, CUserException)
IMPLEMENT_DYNAMIC(CUnCaughtException, CUserException)
IMPLEMENT_DYNAMIC(CCancelHTMLProgramException, CUserException)

CRuntimeException::CRuntimeException(int32_t code, std::string text) : m_code(code), m_text(std::move(text)) {
  m_what = "run-time error " + std::to_string(m_code);
  // Code 12 with text "x" gives "run-time error 12:  x"; empty text leaves the number alone.
  if (!m_text.empty()) m_what += ":  " + m_text;
}

// The runtime classes of the interpreter's exceptions and the report of one
// that reached the top.
#include "foundation/interpreter_exceptions.h"

#include "foundation/prompts.h"
#include "foundation/runtime_error.h"

#include <utility>

// Each DECLARE_DYNAMIC in the header needs its line here, which defines the class's run-time type
// data; without it the program does not link.
IMPLEMENT_DYNAMIC(CEndIntExecException, CUserException)
IMPLEMENT_DYNAMIC(CEndExprEvalException, CUserException)
IMPLEMENT_DYNAMIC(CRuntimeException, CUserException)
IMPLEMENT_DYNAMIC(CEndPromptException, CUserException)
IMPLEMENT_DYNAMIC(CEndSuspendException, CUserException)
IMPLEMENT_DYNAMIC(CEndApplicationException, CUserException)
IMPLEMENT_DYNAMIC(CUnCaughtException, CUserException)
IMPLEMENT_DYNAMIC(CCancelHTMLProgramException, CUserException)
IMPLEMENT_DYNAMIC(CEndReadException, CUserException)
IMPLEMENT_DYNAMIC(CHTMLNoPasswordException, CUserException)
IMPLEMENT_DYNAMIC(CEndMenuException, CUserException)
IMPLEMENT_DYNAMIC(CEndPopupException, CUserException)
IMPLEMENT_DYNAMIC(CEndRunQueryException, CUserException)

CRuntimeException::CRuntimeException(int32_t code, std::string text) : m_code(code), m_text(std::move(text)) {
  // The text is composed once and stored, so the pointer what() returns stays good as long as the
  // exception lives.
  m_what = "run-time error " + std::to_string(m_code);
  // Reads m_text because the parameter was moved from; code 12 with text "abc" gives "run-time
  // error 12:  abc".
  if (!m_text.empty()) m_what += ":  " + m_text;
}

void ReportUnhandledException(const CException &exception) {
  // The pointer form of the cast yields null for other classes instead of throwing, which leads to
  // error 260.
  if (const auto *uncaught = dynamic_cast<const CUnCaughtException *>(&exception)) {
    ShowErrorBox(static_cast<const char *>(uncaught->m_strMessage), nullptr);  // the run-time message box
    return;
  }
  ShowErrorMessage(260, "", nullptr);  // unexpected error in the program framework
}

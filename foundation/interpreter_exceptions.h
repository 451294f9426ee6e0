// The interpreter's control-flow exceptions. A run of script code is ended,
// unwound to a chosen native activation or handed back to the prompt by
// throwing one of these; the code or text each carries tells the catcher
// what to do. All of them are class-library user exceptions, so native code
// that catches CException on its way out lets them pass after cleaning up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/exception.h"
#include "platform/mfc/string.h"

// Ends the running dispatch loop; the loop acts on the code.
class CEndIntExecException : public CUserException {
  DECLARE_DYNAMIC(CEndIntExecException)
 public:
  explicit CEndIntExecException(int32_t code) : m_code(code) {}
  int32_t m_code;
};

// The codes of CEndIntExecException.
enum EndIntExecCode : int32_t {
  kEndExecFix = 1,                  // Fix chosen in the error dialog while a program ran
  kEndExecDebuggerRestart = 2,      // the debugger switched statement events on
  kEndExecSkipStatement = 3,        // the failing statement is skipped
  kEndExecResumeNext = 8,           // resume after the instruction already passed
  kEndExecReturnToNative = 9,       // a function returned a value to a native caller
  kEndExecNestedError = 10,         // an error ended a quiet or database evaluation
  kEndExecFixCompile = 12,          // Fix chosen while a compile ran
  kEndExecUnwindNative = 14,        // a return or throw unwinds further native activations
  kEndExecModalDialogError = 16,    // an error while a modal dialog ran script code
  kEndExecBackToNative = 18,        // after a fix, control goes back to the native caller
  kEndExecNestedCompileError = 19,  // a compile error ends a nested compile
  kEndExecTryHandler = 20,          // a script exception was handed to a try block
};

// Ends an expression evaluation for a tool; the error number stays pending.
class CEndExprEvalException : public CUserException {
  DECLARE_DYNAMIC(CEndExprEvalException)
};

// A compile inside an evaluation failed; the code is the error number that
// becomes the pending error, the text its argument.
class CRuntimeException : public CUserException {
  DECLARE_DYNAMIC(CRuntimeException)
 public:
  explicit CRuntimeException(int32_t code, std::string text = "");
  int32_t GetNumber() const { return m_code; }
  const std::string &GetText() const { return m_text; }
  // "run-time error n", and ":  " and the text when there is one.
  const char *what() const { return m_what.c_str(); }

  int32_t m_code;

 private:
  std::string m_text;
  std::string m_what;
};

// Back to the prompt: 0 a user interrupt, an error's end or a cancel; 3 a
// command compiled while another was being compiled.
class CEndPromptException : public CUserException {
  DECLARE_DYNAMIC(CEndPromptException)
 public:
  explicit CEndPromptException(int32_t code) : m_code(code) {}
  int32_t m_code;
};

// Ends the nested loop of the SUSPEND state.
class CEndSuspendException : public CUserException {
  DECLARE_DYNAMIC(CEndSuspendException)
 public:
  explicit CEndSuspendException(int32_t code) : m_code(code) {}
  int32_t m_code;
};

// Ends the application; the main loop quits.
class CEndApplicationException : public CUserException {
  DECLARE_DYNAMIC(CEndApplicationException)
 public:
  explicit CEndApplicationException(int32_t code) : m_code(code) {}
  int32_t m_code;
};

// A script exception that no try block caught, with its message; the main
// loop or the request handler reports the text.
class CUnCaughtException : public CUserException {
  DECLARE_DYNAMIC(CUnCaughtException)
 public:
  explicit CUnCaughtException(const CString &message) : m_strMessage(message) {}
  CString m_strMessage;
};

// Cancels the program started for a server request; the request handler
// catches it after the error page has been written.
class CCancelHTMLProgramException : public CUserException {
  DECLARE_DYNAMIC(CCancelHTMLProgramException)
};

// Ends a form window's modal read; the two words tell the form window how.
class CEndReadException : public CUserException {
  DECLARE_DYNAMIC(CEndReadException)
 public:
  CEndReadException(int32_t first, int32_t second) : m_first(first), m_second(second) {}
  int32_t m_first;
  int32_t m_second;
};

// A database or table was to be opened without credentials in a server
// agent; the request handler answers with the login page of the kind (the
// first word) for the pending login the second word names (the name id of
// the query or database that needs it, -1 when none).
class CHTMLNoPasswordException : public CUserException {
  DECLARE_DYNAMIC(CHTMLNoPasswordException)
 public:
  CHTMLNoPasswordException(int32_t first, int32_t second) : m_first(first), m_second(second) {}
  int32_t m_first;
  int32_t m_second;
};
// The kinds of login page.
constexpr int32_t kSqlServerLogin = 0;
constexpr int32_t kParadoxPasswordLogin = 1;
constexpr int32_t kKoralPasswordLogin = 2;

// End the modal loops of a menu, a popup menu and a running query.
class CEndMenuException : public CUserException {
  DECLARE_DYNAMIC(CEndMenuException)
};
class CEndPopupException : public CUserException {
  DECLARE_DYNAMIC(CEndPopupException)
};
class CEndRunQueryException : public CUserException {
  DECLARE_DYNAMIC(CEndRunQueryException)
};

// Reports an exception that ended a run with nothing above it to catch it
// (the main loop, the custom classes at start-up): an uncaught script
// exception shows its message in the message box, any other exception of
// the class library is run-time error 260.
void ReportUnhandledException(const CException &exception);

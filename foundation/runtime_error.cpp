// The error state, the class table, the error text and the report path.
// Only the main thread raises; the state is global like the rest of the run
// time's, and a raise while an error dialog is up reports through the same
// path with the state of that moment.
#include "foundation/runtime_error.h"

#include <algorithm>
#include <cstdio>

#include "foundation/number_text.h"
#include "foundation/res_string.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/exception_object.h"
#include "platform/mfc/supports.h"
#include "foundation/interface_ids.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_dialog.h"
#include "foundation/error_presenter.h"
#include "foundation/prompts.h"
#include "foundation/runtime_host.h"
#include "foundation/var.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/kept_raise.h"

namespace {

// Message-table texts: the prefixes by class and the caption of the box at
// the prompt.
constexpr int kMessageFatalPrefix = 20;
constexpr int kMessageConditionalPrefix = 22;
constexpr int kMessageWarningPrefix = 30;
constexpr int kRuntimeErrorMessageAlertCaption = 55;
// Resource texts.
constexpr UINT kIdWarningInLine = 20506;
constexpr UINT kIdDecoration = 30050;

constexpr size_t kDecorationLength = 32;
constexpr size_t kHelpFileLength = 327;
constexpr size_t kSourceNameLength = 259;
constexpr size_t kProcedureNameLength = 79;
constexpr int kMessageLength = 256;
constexpr int kWarningInLineLength = 200;
// Errors 167 and 190 name a variable whose argument may carry a mangled
// suffix after "$"; only this much of the name is shown.
constexpr size_t kShownNameLength = 32;
// Output flags: an error-like message, and one that ends its line.
constexpr int kRuntimeErrorOutputErrorLike = 3;
constexpr int kOutputErrorLine = 0x13;

constexpr int kErrorAreaNotInUse = 34;
constexpr int kErrorTypeMismatch = 163;

struct ErrorState {
  ErrorState() { CVar::Init(endedException); }
  uint16_t word = 0;
  std::string text;
  std::string pendingHelpFile;
  int32_t pendingHelpContext = 0;
  uint8_t reraiseCount = 0;
  uint16_t commandErrorNumber = 0;
  ErrorPosition position;
  bool endedRunError = false;  // the next report is an ended run's error
  bool ready = false;
  std::string decoration;
  // The Exception object an error carried when it ended a nested
  // evaluation, with the error's number and argument: the code that raises
  // that error again once the evaluation is over hands the object on to the
  // script's try rather than dropping it.
  CVar endedException;
  uint16_t endedNumber = 0;
  std::string endedText;
};

ErrorState &State() {
  static ErrorState state;
  return state;
}

void DropEndedException(ErrorState &state) {
  CVar cell = state.endedException;
  CVar::Init(state.endedException);
  state.endedNumber = 0;
  state.endedText.clear();
  CVar::Release(cell);
}

// The object an error ending a nested evaluation carries is kept (its
// reference moves out of the caller's cell) until that error is raised again.
void KeepEndedException(ErrorState &state, int number, const std::string &text, CVar *exception) {
  DropEndedException(state);
  if (!exception || !(CVar::Flags(*exception) & TF_HOLDS_OBJECT)) return;
  state.endedException = *exception;
  CVar::Init(*exception);
  state.endedNumber = static_cast<uint16_t>(number);
  state.endedText = text;
}

// A cell of the report path's own, released on every way out.
struct ReportedExceptionCell {
  CVar cell;
  ReportedExceptionCell() { CVar::Init(cell); }
  ~ReportedExceptionCell() { CVar::Release(cell); }
  ReportedExceptionCell(const ReportedExceptionCell &) = delete;
  ReportedExceptionCell &operator=(const ReportedExceptionCell &) = delete;
};

bool RuntimeErrorIsCompiling() { return CurrentRuntimeMode().flags[0] & kModeCompiling; }

// While the Exception object of an error is made: an error making it (no
// object model to make it) is reported as if no try block were active, since
// handing it to the try block would make the object again, and fail again.
bool makingException = false;

// Hands the error to the active try block as an Exception object whose code
// is the error word and whose message is the error's text.
[[noreturn]] void ThrowToScriptTry(CVar *given) {
  ErrorState &state = State();
  std::string message = FormatErrorText(state.word, state.text.c_str());
  CVar exception;
  CVar::Init(exception);
  IOrvikException *object = nullptr;
  if (given && (CVar::Flags(*given) & TF_HOLDS_OBJECT))
    object = GetInterfaceAs<IOrvikException>(given->w0.object, IID_IOrvikException);
  if (object) {
    exception = *given;
    CVar::Init(*given);  // the reference moves to the try block
  } else {
    ISupports *created = nullptr;
    makingException = true;
    try {
      created = RuntimeHost().CreateExceptionObject();
    } catch (...) {
      makingException = false;
      throw;
    }
    makingException = false;
    // No interpreter to make the object: nothing can catch it either.
    if (!created) throw CUnCaughtException(CString(message.c_str()));
    CVar::SetObject(exception, created);
    created->Release();  // the cell holds it now
    object = GetInterfaceAs<IOrvikException>(created, IID_IOrvikException);
  }
  object->Code(state.word, 1);
  object->Message(message.c_str(), 1);
  RuntimeHost().ThrowIntoScript(exception);
  throw CEndIntExecException(kEndExecTryHandler);
}

}  // namespace

// ---- Raising ----

void RaiseError(int number) { ReportRuntimeError(number, "", nullptr); }

void RaiseErrorText(int number, const char *text) { ReportRuntimeError(number, text, nullptr); }

void RaiseLastError() {
  std::string text = State().text;
  ReportRuntimeError(State().word, text.c_str(), nullptr);
}

void RaiseTypeError(int message) { RaiseErrorText(kErrorTypeMismatch, CompilerMessage(message)); }

void RaiseAreaError(int workAreaIndex) {
  RaiseErrorText(kErrorAreaNotInUse, FormatPaddedInt(workAreaIndex + 1, 3, ' ').c_str());
}

int ReportRuntimeError(int number, const char *text, CVar *exception) {
  ErrorState &state = State();
  IRuntimeHost &host = RuntimeHost();
  if (!text) text = "";
  const uint8_t *mode = CurrentRuntimeMode().flags;

  std::string helpFile = state.pendingHelpFile.substr(0, kHelpFileLength);
  state.pendingHelpFile.clear();
  host.ClearWithBlockFlag();
  const uint8_t reraiseOnEntry = state.reraiseCount;
  const bool ofEndedRun = state.endedRunError;
  state.endedRunError = false;

  const int errorClass = GetErrorClass(number);
  if (errorClass == kErrorClassWarning ||
      (errorClass == kErrorClassConditionalWarning && !host.IsErrorHandlerInstalled())) {
    if (GetRuntimeSettings().talk) {
      host.OutputText("", kRuntimeErrorOutputErrorLike, 0);
      host.OutputText(FormatErrorText(number, text), kOutputErrorLine, 0);
    }
    return 0;
  }

  // The error an evaluation ended with, raised again after it, goes to a
  // try with the object it was first raised with; any other error lets
  // that object go.
  ReportedExceptionCell reraised;
  if (!exception && state.endedNumber == number && state.endedText == text &&
      (CVar::Flags(state.endedException) & TF_HOLDS_OBJECT)) {
    reraised.cell = state.endedException;
    CVar::Init(state.endedException);
    exception = &reraised.cell;
  }
  DropEndedException(state);

  state.reraiseCount = 0;
  std::string argument = text;  // the text may be the error text itself
  state.text = argument;
  if (!state.ready || errorClass == kErrorClassFatal) {
    ShowErrorBox(FormatErrorText(number, argument.c_str()), nullptr);
    host.ShutdownApplication();
  }
  // An object's destruction inside a running script cannot hand an error
  // on: the error waits for the interpreter to finish the instruction.
  if (KeepingRaises()) KeepRaise(number, argument.c_str(), exception);

  host.ShowHiddenCaret();
  host.EndStatementOutputs();
  state.commandErrorNumber = static_cast<uint16_t>(number);
  state.word = static_cast<uint16_t>(number);

  auto endsEvaluation = [&] { KeepEndedException(state, number, argument, exception); };
  if (mode[1] & kModeToolEvaluation) {
    endsEvaluation();
    throw CEndExprEvalException();
  }
  if (mode[0] & kModeNestedEvaluation) {
    if ((mode[1] & kModeQuiet) || host.IsRunningInMemoryProgram()) {
      endsEvaluation();
      throw CEndIntExecException(kEndExecNestedError);
    }
  } else {
    if (mode[0] & kModeEndRunOnError) {
      endsEvaluation();
      throw CEndIntExecException(kEndExecNestedError);
    }
    // A script handler drops only what was pushed since its try began: the
    // loops and `with` blocks around the try keep their values.
    if (host.IsCallActive() && errorClass != kErrorClassConditionalWarning && !host.IsTryActive())
      host.DropValuesToFrame();
  }
  if (mode[1] & kModeModalDialogRun) throw CEndIntExecException(kEndExecModalDialogError);
  if (mode[0] & kModeNestedEvaluation) {
    ErrorPosition position;  // line 0 and no names when no frame is active
    if (host.IsCallActive()) host.GetRunPosition(&position);
    RecordErrorPosition(position);
    state.reraiseCount = 1;
    endsEvaluation();
    throw CEndIntExecException(kEndExecNestedError);
  }
  if (mode[0] & kModeReturnToPrompt) throw CEndPromptException(0);
  if (host.IsTryActive() && !makingException) ThrowToScriptTry(exception);

  std::string message = FormatErrorText(number, argument.c_str());
  // An ended run's error is the program's, shown where the program was.
  if (!RuntimeErrorIsCompiling() && host.IsAtCommandLevel() && !ofEndedRun) {
    if (!(mode[1] & kModeNoErrorEcho)) host.OutputText(message, kOutputErrorLine, kHoldConsoleEcho | kHoldLogEcho);
    OrvikMessageBox(nullptr, message, CompilerMessage(kRuntimeErrorMessageAlertCaption), MB_ICONEXCLAMATION, helpFile,
                    static_cast<DWORD>(state.pendingHelpContext));
    throw CEndPromptException(0);
  }
  return ShowErrorDialog(kErrorDialogRuntime, message, reraiseOnEntry == 2, helpFile, state.pendingHelpContext);
}

int ReportErrorOfEndedRun(const ErrorPosition &position, int number, const char *text, CVar *exception) {
  RecordErrorPosition(position);
  ErrorState &state = State();
  state.reraiseCount = 2;  // the dialog shows the recorded position
  state.endedRunError = true;
  return ReportRuntimeError(number, text, exception);
}

// ---- The text of an error ----

int GetErrorClass(int number) {
  switch (number) {
    case 17:
    case 159:
    case 200:
    case 202:
    case 203:
    case 342:
      return kErrorClassWarning;
    case 158:
    case 164:
      return kErrorClassConditionalWarning;
    case 146:
    case 147:
    case 151:
    case 152:
    case 260:
      return kErrorClassFatal;
    case 108:
    case 109:
    case 110:
    case 220:
    case 222:
    case 223:
    case 224:
    case 373:
    case 374:
      return kErrorClassPlain;
    default:
      return kErrorClassError;
  }
}

std::string FormatErrorText(int number, const char *text) {
  ErrorState &state = State();
  std::string argument = text ? text : "";
  const bool compiling = RuntimeErrorIsCompiling();
  const bool decorated = !(compiling && RuntimeHost().CompileStatusCollectsMessages());

  std::string out;
  if (number != 45 && number != 46 && number != 284) {
    if (decorated) out = state.decoration;
    if ((number == 167 || number == 190) && !argument.empty())
      argument = argument.substr(0, std::min(argument.find('$'), kShownNameLength));
  }
  switch (GetErrorClass(number)) {
    case kErrorClassWarning:
      if (!decorated) break;
      if (compiling) {
        std::string format = LoadResourceText(kIdWarningInLine, kWarningInLineLength);
        char line[kWarningInLineLength + 16];
        std::snprintf(line, sizeof line, format.c_str(), RuntimeHost().GetCompilePosition().line);
        out += std::string(line).substr(0, kWarningInLineLength);
      } else {
        out += CompilerMessage(kMessageWarningPrefix);
      }
      break;
    case kErrorClassConditionalWarning:
      out += CompilerMessage(kMessageConditionalPrefix);
      break;
    case kErrorClassFatal:
      out += CompilerMessage(kMessageFatalPrefix);
      break;
    default:
      break;
  }
  std::string message = LoadResourceText(kErrorTextBase + number, kMessageLength);
  message.erase(message.find_last_not_of(' ') + 1);
  out += message;
  if (!argument.empty()) out += ":  " + argument;
  return out;
}

void ShowErrorMessage(int number, const char *text, HWND owner) { ShowErrorBox(FormatErrorText(number, text), owner); }

// ---- The error state ----

uint16_t GetErrorWord() { return State().word; }

void SetErrorWord(uint16_t number) { State().word = number; }

const std::string &GetErrorText() { return State().text; }

const std::string &SetErrorText(const char *text) {
  State().text = text ? text : "";
  return State().text;
}

void SetErrorHelp(const char *helpFile, int32_t helpContext) {
  State().pendingHelpFile = std::string(helpFile ? helpFile : "").substr(0, kHelpFileLength);
  State().pendingHelpContext = helpContext;
}

uint8_t GetReraiseCount() { return State().reraiseCount; }

void SetReraiseCount(uint8_t count) { State().reraiseCount = count; }

uint16_t GetCommandErrorNumber() { return State().commandErrorNumber; }

void SetCommandErrorNumber(uint16_t number) { State().commandErrorNumber = number; }

ErrorPosition &RecordedErrorPosition() { return State().position; }

void RecordErrorPosition(const ErrorPosition &position) {
  ErrorPosition &recorded = State().position;
  recorded = position;
  recorded.source.resize(std::min(recorded.source.size(), kSourceNameLength));
  recorded.procedure.resize(std::min(recorded.procedure.size(), kProcedureNameLength));
}

int32_t GetCurrentLineNumber() {
  ErrorPosition position;
  if (RuntimeHost().GetRunPosition(&position)) return position.line;
  return State().position.line;
}

// ---- Start-up ----

bool IsRuntimeReady() { return State().ready; }

void SetRuntimeReady(bool ready) { State().ready = ready; }

void LoadErrorDecoration() { State().decoration = LoadResourceText(kIdDecoration, kDecorationLength); }

// The error dialog's position, answer handling and control rules, and the
// cancelling of the running program.
#include "foundation/error_dialog.h"

#include <utility>

#include "foundation/file_name.h"
#include "foundation/res_string.h"
#include "foundation/runtime_mode.h"
#include "foundation/startup_switches.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/error_presenter.h"
#include "foundation/runtime_error.h"
#include "foundation/interpreter_exceptions.h"

namespace {

// Resource texts: the captions of the two kinds and the Fix button's
// caption for a user interrupt.
constexpr UINT kIdInterruptCaption = 20539;
constexpr UINT kIdErrorCaption = 20540;
constexpr UINT kIdSuspendButton = 30062;
constexpr int kFixCaptionLength = 20;
constexpr int kPageCaptionLength = 63;
// A longer source name is shown as its file-name part.
constexpr size_t kShownSourceLength = 75;
// The run-time window state that Fix switches the IDE to, and the states
// it switches from.
constexpr int32_t kRunWindowFixState = 5;
constexpr int32_t kRunWindowRunningBits = 0x02 | 0x08;

constexpr int kErrorOutOfMemory = 107;
constexpr int kErrorNoIgnore = 292;
constexpr int kErrorAllButtons = 221;

constexpr int kOutputErrorLike = 3;

bool IsCompiling() { return CurrentRuntimeMode().flags[0] & kModeCompiling; }

}  // namespace

CExitPanel::CExitPanel(int kind, std::string caption, std::string message, const ErrorPosition &position,
                       std::string helpFile, int32_t helpContext)
    : m_kind(kind),
      m_caption(std::move(caption)),
      m_message(std::move(message)),
      m_source(position.source),
      m_procedure(position.procedure),
      m_line(position.line),
      m_helpFile(std::move(helpFile)),
      m_helpContext(helpContext) {}

// Starts with every button enabled, Help depending on a help file, and then only takes buttons
// away. The error word is looked at first, and the mode flags count only for errors without a case
// of their own.
CExitPanel::Controls CExitPanel::InitialControls() const {
  Controls controls{!m_helpFile.empty(), true, true, true, ""};
  const uint8_t *mode = CurrentRuntimeMode().flags;
  switch (GetErrorWord()) {
    case kErrorOutOfMemory:
      controls.fixEnabled = controls.ignoreEnabled = false;
      break;
    case kErrorNoIgnore:
      controls.ignoreEnabled = false;
      break;
    case kErrorAllButtons:
      break;
    default:
      // While compiling, kModeNoIgnore is not looked at, so Ignore stays enabled there.
      if (IsCompiling()) {
        if (mode[1] & kModeNoErrorEcho) controls.fixEnabled = controls.control9Enabled = false;
      } else if (mode[2] & kModeNoIgnore) {
        controls.ignoreEnabled = false;
      }
      break;
  }
  if (m_kind == kErrorDialogInterrupt) controls.fixCaption = LoadResourceText(kIdSuspendButton, kFixCaptionLength);
  // Comes last so that it overrides every case above: without a source file to open, Fix is off
  // even for error 221.
  if (GetFileAttributesA(m_source.c_str()) == INVALID_FILE_ATTRIBUTES) controls.fixEnabled = false;
  return controls;
}

int ShowErrorDialog(int kind, std::string message, bool useRecordedPosition, const std::string &helpFile,
                    int32_t helpContext) {
  IRuntimeHost &host = RuntimeHost();
  std::string caption = LoadResString(kind == kErrorDialogInterrupt ? kIdInterruptCaption : kIdErrorCaption);

  ErrorPosition position;
  // A recorded position wins even while compiling; otherwise the compiler's position is used, then
  // the run's.
  if (useRecordedPosition) {
    position = RecordedErrorPosition();
  } else if (IsCompiling()) {
    position = host.GetCompilePosition();
  } else if (!host.GetRunPosition(&position)) {
    // The host has no run position, so the line number is taken from the interpreter instead.
    position.line = GetCurrentLineNumber();
  }
  if (position.source.size() > kShownSourceLength) position.source = GetFileNamePart(position.source.c_str());

  int result;
  // No panel is run for a server agent; the fixed Cancel answer sends it through the same
  // cancelling path as a user's Cancel.
  if (IsServerAgent()) {
    WriteHtmlMessagePage(message, caption.substr(0, kPageCaptionLength));
    result = IDCANCEL;
  } else {
    CExitPanel panel(kind, caption, message, position, helpFile, helpContext);
    result = ErrorPresenter().RunExitPanel(panel);
  }

  if (result == IDCANCEL && IsCompiling()) {
    host.EndOutputLine();
    host.OutputText(message, kOutputErrorLike, kHoldConsoleEcho);
  }
  // The last use of the message is above. The queue is cleared here because Cancel, Ignore and Fix
  // all leave by an exception.
  message.clear();
  host.ClearTaskQueue();

  switch (result) {
    case IDCANCEL:
      // Does not return, so control never runs on into the Ignore case.
      CancelRunningProgram();
    case IDIGNORE:
      throw CEndIntExecException(kEndExecSkipStatement);
    case kExitPanelFix: {
      position.kind = kind;
      // Must be recorded before the throws below, which end this function.
      RecordErrorPosition(position);
      // States 2, 8 and 10 have a running bit and become 5; state 5 has neither bit and stays as
      // it is.
      if (host.GetRunWindowState() & kRunWindowRunningBits) host.SetRunWindowState(kRunWindowFixState);
      // A compile leaves here, before the form of `this` would be closed.
      if (IsCompiling()) throw CEndIntExecException(kEndExecFixCompile);
      host.CloseFormOfThis();
      throw CEndIntExecException(kEndExecFix);
    }
    default:
      return result;
  }
}

void CancelRunningProgram() {
  IRuntimeHost &host = RuntimeHost();
  host.CloseFormOfThis();
  // In the suspended state only the form is closed; the WITH object is left alone, since this
  // throw comes before it is cleared.
  if (CurrentRuntimeMode().flags[0] & kModeSuspended) throw CEndSuspendException(kEndExecSkipStatement);
  host.ClearWithObject();
  if (IsServerAgent()) throw CCancelHTMLProgramException();
  throw CEndPromptException(0);
}

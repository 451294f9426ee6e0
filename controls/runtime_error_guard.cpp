// Running a dialog's step with its run-time errors shown.
#include "controls/runtime_error_guard.h"

#include <string>

#include "foundation/interpreter_exceptions.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"

bool RunShowingRuntimeError(const std::function<void()> &step, HWND owner) {
  {
    // An error ends the step at once, whatever the caller's mode.
    RuntimeModeScope mode;
    mode.flags()[0] = static_cast<uint8_t>((mode.flags()[0] & ~kModeNestedEvaluation) | kModeEndRunOnError);
    mode.flags()[1] &= static_cast<uint8_t>(~(kModeToolEvaluation | kModeModalDialogRun));
    try {
      step();
      return true;
    } catch (const CEndIntExecException &e) {
      if (e.m_code != kEndExecNestedError) throw;
    }
  }
  const std::string message = FormatErrorText(GetErrorWord(), GetErrorText().c_str());
  SetErrorWord(0);
  ShowErrorBox(message, owner);
  return false;
}

// The run-time error dialog: where a full-path error stops. It shows the
// message with the failing procedure, source file and line, and ends with
// Cancel (the run is cancelled), Ignore (the statement is skipped) or Fix
// (the editor opens the source at the line). The compile driver and the
// user-interrupt handler show it too. A server agent writes an error page
// instead and cancels.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/runtime_host.h"

// Dialog kinds.
constexpr int kErrorDialogRuntime = 0;
constexpr int kErrorDialogInterrupt = 1;

// The dialog's template, the controls it fills and the help topic of its
// Help button in the dialog framework.
constexpr int kExitPanelTemplate = 1021;
constexpr int kExitPanelHelpTopic = 147;
constexpr int kExitPanelMessage = 101;
constexpr int kExitPanelSource = 102;
constexpr int kExitPanelProcedure = 103;
constexpr int kExitPanelLine = 104;
constexpr int kExitPanelFix = 105;
constexpr int kExitPanelHelp = 108;
constexpr int kExitPanelControl9 = 9;  // disabled with Fix in compile errors

// The error dialog's contents and the state of its controls. The window
// layer runs it on template 1021: it fills the controls, measures the source
// name (showing its file-name part when the whole does not fit), centres the
// dialog on the main frame, puts the focus on Cancel and ends it with the id
// of Cancel, Ignore or Fix; Help opens the help file at the context, or its
// contents when the context is 0.
class CExitPanel {
 public:
  CExitPanel(int kind, std::string caption, std::string message, const ErrorPosition &position,
             std::string helpFile, int32_t helpContext);

  struct Controls {
    bool helpShown;
    bool fixEnabled;
    bool ignoreEnabled;
    bool control9Enabled;
    std::string fixCaption;  // empty: the template's own caption
  };
  // The controls on initialisation, by the error word, the run-time mode and
  // whether the source file exists.
  Controls InitialControls() const;

  int m_kind;
  std::string m_caption;
  std::string m_message;
  std::string m_source;
  std::string m_procedure;
  int32_t m_line;
  std::string m_helpFile;
  int32_t m_helpContext;
};

// Shows the dialog (or the server agent's error page) for `message` at the
// recorded position or the position of the run, and acts on the answer:
// Cancel cancels the running program, Ignore skips the statement
// (CEndIntExecException code 3), Fix records the position and ends the run
// or the compile (codes 1 and 12). Any other answer is returned.
int ShowErrorDialog(int kind, std::string message, bool useRecordedPosition, const std::string &helpFile,
                    int32_t helpContext);

// Ends the running program: closes the form window of `this`, then ends the
// SUSPEND state, or returns to the prompt (a server agent: cancels the
// request's program).
[[noreturn]] void CancelRunningProgram();

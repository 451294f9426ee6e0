// The error presenter of a run with a display: the program's message boxes,
// the error dialog (template 1021) and the lock-retry dialog (template 1020)
// run as modal dialogs of the window layer, their templates taken from the
// resource library. A run without a display keeps the console presenter.
#pragma once

#include "foundation/error_presenter.h"

class WindowErrorPresenter : public IErrorPresenter {
 public:
  int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                 const std::string &helpFile, DWORD helpContext) override;
  // Fills the controls from the panel, shows the source's file-name part
  // when the whole does not fit, centres the dialog on the main frame, puts
  // the focus on Cancel; Cancel, Ignore and Fix end it with their ids, Help
  // opens the help file.
  int RunExitPanel(CExitPanel &panel) override;
  // Shows the prompt and retries on each of its own 3036 messages until the
  // lock is had (IDOK) or the user cancels (IDCANCEL).
  int RunRetryDialog(CRetryLoc &dialog) override;
};

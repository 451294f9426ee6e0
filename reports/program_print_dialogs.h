// The program's Print and Print Setup dialog: the window layer's print
// dialog with the program's own templates and an extra option box. It
// belongs to the database dialogs, a floor above, which install it at
// start-up; until they do, every operation that would show it (choosing a
// printer, a report's print command) raises error 380.
#pragma once

#include <memory>

#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

class CPrintDialog;

class IProgramPrintDialogs {
 public:
  virtual ~IProgramPrintDialogs() = default;
  // A new dialog object over its own PRINTDLG record: the Print dialog, or
  // the Print Setup dialog when `setupOnly`; `caption`, when given, is its
  // title and stays alive while it runs.
  virtual std::unique_ptr<CPrintDialog> Create(bool setupOnly, DWORD flags, HWND owner, const char *caption) = 0;
  // The option box's state after OK: in the setup dialog, that the default
  // printer is to be used rather than the one chosen by name.
  virtual bool Option(const CPrintDialog &dialog) = 0;
};

// Installs the dialogs (null: none); answers the previous ones.
IProgramPrintDialogs *SetProgramPrintDialogs(IProgramPrintDialogs *dialogs);
// The installed dialogs; while none are, error 380 and null (when the error
// is answered with a resuming button, the caller goes on without a dialog).
IProgramPrintDialogs *ProgramPrintDialogs();

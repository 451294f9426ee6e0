// The installed print dialogs, or error 380.
#include "reports/program_print_dialogs.h"

#include "foundation/runtime_error.h"

namespace {

// One program-wide pointer holds the dialogs, swapped by one function and read by the other, which
// raises the error while it is null.
constexpr int kPrintDialogUnavailable = 380;

// Not owned; replacing it deletes nothing.
IProgramPrintDialogs *installedPrintDialogs = nullptr;

}  // namespace

IProgramPrintDialogs *SetProgramPrintDialogs(IProgramPrintDialogs *dialogs) {
  IProgramPrintDialogs *previous = installedPrintDialogs;
  installedPrintDialogs = dialogs;
  return previous;
}

IProgramPrintDialogs *ProgramPrintDialogs() {
  if (!installedPrintDialogs) RaiseError(kPrintDialogUnavailable);
  return installedPrintDialogs;
}

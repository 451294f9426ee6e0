// The common dialogs' extended error, one per thread as each dialog runs on
// the thread that asked for it.
#include "platform/win32/comdlg/common_dialog_error.h"

namespace {

thread_local DWORD lastCommonDialogError = 0;

}  // namespace

DWORD CommDlgExtendedError() { return lastCommonDialogError; }

BOOL CommonDialogFails(DWORD error) {
  lastCommonDialogError = error;
  return FALSE;
}

void ClearCommonDialogError() { lastCommonDialogError = 0; }

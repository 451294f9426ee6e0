// The progress bar wrapper's class record.
#include "platform/mfc/progress_ctrl.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

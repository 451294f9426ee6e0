/*
 * Defines the runtime classes of the tab, tree and slider wrappers.
 */
#include "platform/mfc/common_ctrls.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

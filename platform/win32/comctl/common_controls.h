// The common controls: the status bar ("msctls_statusbar32"), the progress
// bar ("msctls_progress32"), the tool bar ("ToolbarWindow32"), tool tips
// ("tooltips_class32"), the tab control ("SysTabControl32"), the list view
// ("SysListView32"), the tree view
// ("SysTreeView32") and the trackbar ("msctls_trackbar32"), with image lists
// beside them. Their classes are registered by InitCommonControls, as the
// program must call it before it makes any; their messages and styles are in
// the header of each.
#pragma once

#include "platform/win32/user/user_types.h"

// Common styles of the bars: where the control places itself in its parent
// when the parent's size changes.
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_NODIVIDER 0x00000040L

// The notifications every common control may send its parent.
#define NM_FIRST (0U - 0U)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// ---- InitCommonControls ----
// Registers the classes (global classes of the program); later calls do
// nothing.
void InitCommonControls();

// Registration of the common control classes.
#include "platform/win32/comctl/common_controls.h"

#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comctl/progress_bar.h"
#include "platform/win32/comctl/status_bar.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/comctl/trackbar.h"
#include "platform/win32/comctl/tree_view.h"

// Runs the Register function of each of the eight control classes, with one static flag, never
// cleared, deciding whether they run at all.
void InitCommonControls() {
  static bool registered = false;
  if (registered) return;
  // Set before the registrations, so a call made from within one of them would return at once.
  registered = true;
  RegisterStatusBarClass();
  RegisterProgressBarClass();
  RegisterToolbarClass();
  RegisterTooltipClass();
  RegisterTabControlClass();
  RegisterTreeViewClass();
  RegisterListViewClass();
  RegisterTrackbarClass();
}

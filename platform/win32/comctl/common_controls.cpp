// Registration of the common control classes.
#include "platform/win32/comctl/common_controls.h"

#include "platform/win32/comctl/progress_bar.h"
#include "platform/win32/comctl/status_bar.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comctl/tooltip.h"

void InitCommonControls() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterStatusBarClass();
  RegisterProgressBarClass();
  RegisterToolbarClass();
  RegisterTooltipClass();
}

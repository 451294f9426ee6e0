// The list of the window layer's own classes.
#include "platform/win32/user/system_classes.h"

#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/menu_loop.h"

void RegisterSystemClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterMdiClientClass();
  RegisterPopupMenuClass();
}

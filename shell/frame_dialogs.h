// The dialogs the main frame's menu opens that belong to later parts of the
// workspace: database administration (2034), the tool bar customisation
// (2100), the table dialogs (find 2151, replace 2152, indexes 2161, delete
// 2172, recall 2173, sort 2182, count 2184, calculate 2185) and the desktop
// settings (2201). Their floor installs them; while none is installed the
// frame greys their menu items.
#pragma once

#include "platform/win32/user/user_types.h"

class IFrameDialogs {
 public:
  virtual ~IFrameDialogs() = default;
  // Whether the dialog of the command exists.
  virtual bool Provides(UINT command) = 0;
  // Runs it, owned by the frame.
  virtual void Run(UINT command, HWND owner) = 0;
};

// The installed dialogs, or null.
IFrameDialogs *FrameDialogs();
void SetFrameDialogs(IFrameDialogs *dialogs);

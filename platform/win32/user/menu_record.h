// The record behind a menu handle, shared by the menu calls, the menu bar
// and the menu loop of the window layer. Not for callers outside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

struct MenuItem {
  UINT flags = 0;  // MF_ flags as appended, MF_POPUP for a popup, MF_DEFAULT
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;  // with its '&' mnemonic and an optional '\t' key text
  HBITMAP unchecked = nullptr, checked = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

// The live record of a menu handle; null (ERROR_INVALID_MENU_HANDLE) for
// anything else.
std::shared_ptr<Menu> FindMenuRecord(HMENU menu);

// Menu handles: a menu is a list of items, each a command (id and text), a
// separator or a popup holding a menu of its own. LoadMenuA builds one from a
// module's menu template. Drawing menus, the menu bar and the menu loop are
// not here; they come with the menu work of the window layer.
#pragma once

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/user_types.h"

#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BITMAP 0x0004
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_END 0x0080
#define MF_OWNERDRAW 0x0100
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_HELP 0x4000

// ---- CreateMenu ----
HMENU CreateMenu();
// ---- CreatePopupMenu ----
HMENU CreatePopupMenu();
// ---- DestroyMenu ----
// Destroys the popups the menu holds as well.
BOOL DestroyMenu(HMENU hMenu);
// ---- IsMenu ----
BOOL IsMenu(HMENU hMenu);
// ---- AppendMenuA ----
// With MF_POPUP, uIDNewItem is the popup's HMENU, which the menu then owns.
// Differs from Windows for now: MF_BITMAP and MF_OWNERDRAW items are refused
// (ERROR_NOT_SUPPORTED) until menus are drawn.
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// ---- GetMenuItemCount ----
// -1 for a handle that is not a live menu.
int GetMenuItemCount(HMENU hMenu);
// ---- GetMenuItemID ----
// The command id at a position; 0xFFFFFFFF for a popup or no item there.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// ---- GetSubMenu ----
HMENU GetSubMenu(HMENU hMenu, int nPos);
// ---- GetMenuStringA ----
// By command (found in popups too) or by position; copies at most
// cchMax - 1 characters and a NUL and answers how many; with a null buffer
// answers the text's length.
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
// ---- GetMenuState ----
// The item's MF_ flags; for a popup the low byte holds the flags and the
// high byte the popup's item count. 0xFFFFFFFF when there is no such item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// ---- LoadMenuIndirectA ----
// Reads a menu template: a header of two 16-bit words (version 0, offset),
// then items depth first, each level ended by MF_END, texts in UTF-16.
// A template that breaks its own rules fails with ERROR_INVALID_DATA.
HMENU LoadMenuIndirectA(const void *lpMenuTemplate);
// ---- LoadMenuA ----
// The module's RT_MENU resource; the template is read within its size.
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);

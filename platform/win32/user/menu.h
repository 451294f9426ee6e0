// Menu handles: a menu is a list of items, each a command (id and text), a
// separator or a popup holding a menu of its own, with its state (greyed,
// checked, default). LoadMenuA builds one from a module's menu template. The
// menu bar is in menu_bar.h, the menu loop and TrackPopupMenu in
// menu_loop.h.
#pragma once

#include "platform/win32/kernel/resource.h"
#include "platform/win32/gdi/gdi_types.h"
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
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_HILITE 0x0080
#define MF_USECHECKBITMAPS 0x0200
#define MF_DEFAULT 0x1000
#define MF_SYSMENU 0x2000
#define MF_MOUSESELECT 0x8000
#define MFS_DEFAULT MF_DEFAULT

// The error of a call naming an item the menu does not hold.
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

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
// ---- InsertMenuA ----
// Before the item at a position (at the end past the last), or before the
// item with a command id, in whichever popup holds it.
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// ---- ModifyMenuA ----
// Replaces the item in place; its check bitmaps stay.
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// ---- DeleteMenu ----
// Removes the item and destroys the popup it held.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// ---- RemoveMenu ----
// Removes the item; a popup it held lives on for the caller.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// ---- EnableMenuItem ----
// MF_ENABLED, MF_GRAYED or MF_DISABLED; answers the previous two bits, or
// -1 when there is no such item.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// ---- CheckMenuItem ----
// Answers the previous MF_CHECKED bit, or 0xFFFFFFFF.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// ---- SetMenuItemBitmaps ----
// The pictures shown for the item unchecked and checked; null for the
// standard check mark.
BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked, HBITMAP hBitmapChecked);
// ---- SetMenuDefaultItem ----
// One item of the menu (by id or position) drawn bold; -1 for none.
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
// ---- GetMenuDefaultItem ----
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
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
// The reader under both loaders: a menu from a template of `size` bytes;
// null with ERROR_INVALID_DATA for one that is cut short or broken.
HMENU LoadMenuTemplate(const void *bytes, size_t size);
// ---- LoadMenuA ----
// The module's RT_MENU resource; the template is read within its size.
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);

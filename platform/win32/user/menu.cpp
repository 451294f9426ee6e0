// The menu table and the menu template reader.
#include "platform/win32/user/menu.h"

#include "platform/win32/user/menu_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/slot_table.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Menu handles are slots of their own table, tagged with bit 1 so they never
// equal a window or cursor handle.
using MenuTable = SlotTable<Menu, 2, 13>;

// One table serves the whole process and is built on first use, so there is no start-up order to
// mind. The table holds each record, and a handle is the record's slot value with a tag.
MenuTable &Menus() {
  static MenuTable table;
  return table;
}

HMENU MenuHandleOf(uintptr_t value) { return reinterpret_cast<HMENU>(value | 2); }
// Undoes the tag: slot value 0x40 becomes handle 0x42 and comes back as 0x40. Callers check the
// low two bits first, since this would also turn an untagged handle into a slot value.
uintptr_t ValueOf(HMENU menu) { return reinterpret_cast<uintptr_t>(menu) & ~uintptr_t{2}; }

HMENU NewMenu() {
  // A zero from Insert has to become null here; tagged, it would be the handle 2, which looks like
  // a menu to the tag test.
  uintptr_t value = Menus().Insert(std::make_shared<Menu>());
  return value ? MenuHandleOf(value) : nullptr;
}

// Where an item lives: its menu (a popup when found by command) and its
// index there.
struct ItemPlace {
  std::shared_ptr<Menu> menu;
  size_t index = 0;
  MenuItem *item() const { return menu ? &menu->items[index] : nullptr; }
};

// Looks the item up by position in this menu alone, or by command id depth first through the
// popups. The first match in item order wins: with a popup holding id 10 followed by a plain item
// 10, the one inside the popup is found.
ItemPlace FindPlace(HMENU hMenu, UINT id, UINT flags, int depth = 0) {
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  // The depth limit also ends the search when popups hold each other in a ring. A dead handle
  // gives an empty place, and FindMenuRecord has set the error.
  if (!record || depth > 32) return {};
  if (flags & MF_BYPOSITION) return id < record->items.size() ? ItemPlace{record, id} : ItemPlace{};
  for (size_t i = 0; i < record->items.size(); ++i) {
    const MenuItem &item = record->items[i];
    // A popup is searched but is never itself the match, so a popup item can be named by position
    // only.
    if (item.popup) {
      if (ItemPlace inner = FindPlace(item.popup, id, flags, depth + 1); inner.menu) return inner;
    } else if (item.id == id && (!(item.flags & MF_SEPARATOR) || id != 0)) {
      // A separator is found by its command only when it was given one.
      return {record, i};
    }
  }
  return {};
}

// The item a command id or position names, looking into popups for a
// command; null when there is none.
MenuItem *FindItem(HMENU menu, UINT id, UINT flags) { return FindPlace(menu, id, flags).item(); }

// An item as AppendMenuA, InsertMenuA and ModifyMenuA describe it; false
// (with the error set) when the description is refused.
bool MakeItem(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem, MenuItem &item) {
  // Refused before anything is built, so the caller's menu is unchanged.
  if (uFlags & (MF_BITMAP | MF_OWNERDRAW)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // MF_BYPOSITION only tells how to look an item up, and MF_END only closes a template level;
  // neither is part of the item's state. MF_END shares its bit with MF_HILITE, so that bit is not
  // stored either.
  item.flags = uFlags & ~(MF_BYPOSITION | MF_END);
  if (uFlags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(uIDNewItem);
    // The handle must be a live menu and not the one named in the call, which would otherwise hold
    // itself as its own popup.
    if (!FindMenuRecord(item.popup) || item.popup == hMenu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
  } else {
    item.id = UINT(uIDNewItem);
  }
  // A null text leaves the item's text empty, and a separator's text is dropped.
  if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
  return true;
}

// Sets the bits of `mask` to `value` on an item; the item's previous bits
// among them, or 0xFFFFFFFF when there is no such item.
UINT ChangeState(HMENU hMenu, UINT uId, UINT uFlags, UINT mask, UINT value) {
  // The pointer reaches into the menu's item vector, so it is good only until items are added or
  // removed or the menu is destroyed.
  MenuItem *item = FindItem(hMenu, uId, uFlags);
  if (!item) return 0xFFFFFFFF;
  UINT previous = item->flags & mask;
  // Bits outside the mask survive, and stray bits in the value are cut off. Flags 0x0009 with mask
  // 0x0003 and value 0x0402 become 0x000A, and the answer is 0x0001.
  item->flags = (item->flags & ~mask) | (value & mask);
  return previous;
}

// Reads menu template items from `at` up to the level's MF_END into `menu`.
class TemplateReader {
 public:
  TemplateReader(const BYTE *bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Read(HMENU &menu) {
    WORD version, offset;
    if (!Word(version) || !Word(offset) || version != 0) return false;
    // The offset counts from the end of the two header words, so offset 0 means the items start at
    // byte 4. One that leads past the end makes the next Word fail.
    at_ += offset;
    menu = CreateMenu();
    if (menu && Level(menu, 0)) return true;
    // Popups already appended go with the root; one still being read has been destroyed by Level
    // before it returned false.
    if (menu) DestroyMenu(menu);
    return false;
  }

 private:
  bool Word(WORD &value) {
    if (at_ + 2 > size_) return false;
    // Put together byte by byte, low byte first, so the template needs no alignment.
    value = WORD(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }

  bool Text(std::string &text) {
    // Running out of bytes before the terminating zero fails the whole template. A unit with no
    // ANSI counterpart becomes '?'.
    for (WORD unit; Word(unit);) {
      if (unit == 0) return true;
      int ansi = UnicodeToAnsi(unit);
      text += ansi < 0 ? '?' : char(ansi);
    }
    return false;
  }

  // Popups nest at most this deep; a deeper template is taken as broken.
  static constexpr int kMaxDepth = 32;

  // Reads one level into a menu that exists already and calls itself for each popup, whose items
  // follow directly after the popup's own text. The reading position is shared by all levels, so
  // the outer level goes on where the inner one stopped.
  bool Level(HMENU menu, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
      WORD flags, id = 0;
      std::string text;
      if (!Word(flags)) return false;
      bool popup = flags & MF_POPUP;
      // A popup entry has no id word: its text comes right after the flags. Reading an id there
      // would shift everything behind it.
      if (!popup && !Word(id)) return false;
      if (!Text(text)) return false;
      // Both bits describe the template's structure, not the item; MF_POPUP is put back when the
      // finished popup is appended.
      UINT state = flags & ~(MF_END | MF_POPUP);
      if (popup) {
        HMENU inner = CreatePopupMenu();
        if (!inner) return false;
        // The popup is filled before it is attached. Until AppendMenuA succeeds no menu owns it,
        // so a failure on either side must destroy it here.
        if (!Level(inner, depth + 1) || !AppendMenuA(menu, state | MF_POPUP, reinterpret_cast<UINT_PTR>(inner),
                                                      text.c_str())) {
          DestroyMenu(inner);
          return false;
        }
      } else if (id == 0 && text.empty() && state == 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      } else if (!AppendMenuA(menu, state, id, text.c_str())) {
        return false;
      }
      // Tested only after the item is complete: for a popup that is the last of its level, the
      // flag closes this level and not the popup's, which has an MF_END of its own.
      if (flags & MF_END) return true;
    }
  }

  const BYTE *bytes_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

HMENU LoadMenuTemplate(const void *bytes, size_t size) {
  HMENU menu = nullptr;
  if (!bytes || !TemplateReader(static_cast<const BYTE *>(bytes), size).Read(menu)) {
    // Replaces whatever error the reading left, such as ERROR_NOT_SUPPORTED from a bitmap item, so
    // callers see one error for every refused template.
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

// ---- CreateMenu ----
HMENU CreateMenu() {
  RequireWindowThread("CreateMenu");
  return NewMenu();
}

// ---- CreatePopupMenu ----
HMENU CreatePopupMenu() {
  RequireWindowThread("CreatePopupMenu");
  return NewMenu();
}

// ---- DestroyMenu ----
BOOL DestroyMenu(HMENU hMenu) {
  RequireWindowThread("DestroyMenu");
  if (!FindMenuRecord(hMenu)) return FALSE;
  // The record leaves the table before its popups are destroyed. A popup that leads back to this
  // menu then finds a dead handle, and the recursion ends.
  std::shared_ptr<Menu> record = Menus().Remove(ValueOf(hMenu), [](const Menu &) { return true; });
  if (!record) return FALSE;
  for (const MenuItem &item : record->items)
    if (item.popup) DestroyMenu(item.popup);
  return TRUE;
}

// ---- IsMenu ----
BOOL IsMenu(HMENU hMenu) {
  // Asks the table directly instead of through FindMenuRecord, so testing a handle does not change
  // the last error.
  return (reinterpret_cast<uintptr_t>(hMenu) & 3) == 2 && Menus().IsLive(ValueOf(hMenu));
}

// ---- AppendMenuA ----
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  RequireWindowThread("AppendMenuA");
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  MenuItem item;
  // Whichever check fails has set the error. A popup handed in stays the caller's when the call
  // fails.
  if (!record || !MakeItem(hMenu, uFlags, uIDNewItem, lpNewItem, item)) return FALSE;
  record->items.push_back(std::move(item));
  return TRUE;
}

// ---- InsertMenuA ----
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  RequireWindowThread("InsertMenuA");
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  MenuItem item;
  if (!record || !MakeItem(hMenu, uFlags, uIDNewItem, lpNewItem, item)) return FALSE;
  if (uFlags & MF_BYPOSITION) {
    // Clamped to the item count, so position 9 in a menu of three items, or UINT(-1), appends.
    size_t at = std::min<size_t>(uPosition, record->items.size());
    record->items.insert(record->items.begin() + ptrdiff_t(at), std::move(item));
    return TRUE;
  }
  ItemPlace place = FindPlace(hMenu, uPosition, MF_BYCOMMAND);
  if (!place.menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // The found item may sit in a popup, so the insertion goes into that popup's list and not into
  // the menu named in the call.
  place.menu->items.insert(place.menu->items.begin() + ptrdiff_t(place.index), std::move(item));
  return TRUE;
}

// ---- ModifyMenuA ----
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  RequireWindowThread("ModifyMenuA");
  ItemPlace place = FindPlace(hMnu, uPosition, uFlags);
  MenuItem item;
  if (!place.menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // The new item is checked before the old one is touched, so a refused description leaves the
  // menu as it was.
  if (!MakeItem(hMnu, uFlags, uIDNewItem, lpNewItem, item)) return FALSE;
  MenuItem &old = *place.item();
  // A popup replaced by something else is destroyed, as DeleteMenu would.
  if (old.popup && old.popup != item.popup) DestroyMenu(old.popup);
  item.unchecked = old.unchecked;
  item.checked = old.checked;
  old = std::move(item);
  return TRUE;
}

namespace {

// Shared by DeleteMenu and RemoveMenu, which differ only in whether the popup is destroyed.
BOOL Remove(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroyPopup) {
  ItemPlace place = FindPlace(hMenu, uPosition, uFlags);
  if (!place.menu) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Read before the erase, which destroys the item holding the handle.
  HMENU popup = place.item()->popup;
  place.menu->items.erase(place.menu->items.begin() + ptrdiff_t(place.index));
  if (popup && destroyPopup) DestroyMenu(popup);
  return TRUE;
}

}  // namespace

// ---- DeleteMenu ----
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  RequireWindowThread("DeleteMenu");
  return Remove(hMenu, uPosition, uFlags, true);
}

// ---- RemoveMenu ----
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
  RequireWindowThread("RemoveMenu");
  return Remove(hMenu, uPosition, uFlags, false);
}

// ---- EnableMenuItem ----
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  RequireWindowThread("EnableMenuItem");
  // uEnable does two jobs: its MF_BYPOSITION bit says how to find the item, and its low two bits
  // are the new state. The 0xFFFFFFFF for no such item turns into -1 as a BOOL.
  return BOOL(ChangeState(hMenu, uIDEnableItem, uEnable, MF_GRAYED | MF_DISABLED, uEnable));
}

// ---- CheckMenuItem ----
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  RequireWindowThread("CheckMenuItem");
  return ChangeState(hMenu, uIDCheckItem, uCheck, MF_CHECKED, uCheck);
}

// ---- SetMenuItemBitmaps ----
BOOL SetMenuItemBitmaps(HMENU hMenu, UINT uPosition, UINT uFlags, HBITMAP hBitmapUnchecked, HBITMAP hBitmapChecked) {
  RequireWindowThread("SetMenuItemBitmaps");
  MenuItem *item = FindItem(hMenu, uPosition, uFlags);
  if (!item) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  item->unchecked = hBitmapUnchecked;
  item->checked = hBitmapChecked;
  return TRUE;
}

// ---- SetMenuDefaultItem ----
BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  RequireWindowThread("SetMenuDefaultItem");
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  if (!record) return FALSE;
  MenuItem *chosen = nullptr;
  if (uItem != UINT(-1)) {
    for (size_t i = 0; i < record->items.size() && !chosen; ++i) {
      MenuItem &item = record->items[i];
      // By id, only this menu's own commands are considered; unlike FindPlace, the search does not
      // enter popups.
      if (fByPos ? i == uItem : (!item.popup && !(item.flags & MF_SEPARATOR) && item.id == uItem)) chosen = &item;
    }
    if (!chosen) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
  }
  // Old marks are cleared only once the new item is known, so a failed call keeps the previous
  // default. With -1 nothing is chosen and clearing is all that happens.
  for (MenuItem &item : record->items) item.flags &= ~MF_DEFAULT;
  if (chosen) chosen->flags |= MF_DEFAULT;
  return TRUE;
}

// ---- GetMenuDefaultItem ----
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT) {
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  if (!record) return UINT(-1);
  for (size_t i = 0; i < record->items.size(); ++i)
    if (record->items[i].flags & MF_DEFAULT) return fByPos ? UINT(i) : record->items[i].id;
  return UINT(-1);
}

// ---- GetMenuItemCount ----
int GetMenuItemCount(HMENU hMenu) {
  std::shared_ptr<Menu> record = FindMenuRecord(hMenu);
  return record ? int(record->items.size()) : -1;
}

// ---- GetMenuItemID ----
UINT GetMenuItemID(HMENU hMenu, int nPos) {
  MenuItem *item = nPos < 0 ? nullptr : FindItem(hMenu, UINT(nPos), MF_BYPOSITION);
  return item && !item->popup ? item->id : 0xFFFFFFFF;
}

// ---- GetSubMenu ----
HMENU GetSubMenu(HMENU hMenu, int nPos) {
  MenuItem *item = nPos < 0 ? nullptr : FindItem(hMenu, UINT(nPos), MF_BYPOSITION);
  return item ? item->popup : nullptr;
}

// ---- GetMenuStringA ----
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  MenuItem *item = FindItem(hMenu, uIDItem, flags);
  if (!item) return 0;
  if (!lpString) return int(item->text.size());
  if (cchMax <= 0) return 0;
  // Leaves room for the NUL: "Open" with cchMax 3 copies "Op" and answers 2. A cchMax of 1 writes
  // just the NUL and answers 0.
  int copied = std::min<int>(int(item->text.size()), cchMax - 1);
  std::memcpy(lpString, item->text.data(), size_t(copied));
  lpString[copied] = '\0';
  return copied;
}

// ---- GetMenuState ----
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuItem *item = FindItem(hMenu, uId, uFlags);
  if (!item) return 0xFFFFFFFF;
  if (!item->popup) return item->flags;
  // A popup with three items and MF_GRAYED set answers 0x0311: 3 in the high byte, MF_POPUP and
  // MF_GRAYED in the low one. Flags above the low byte are cut off to make room for the count.
  return (item->flags & 0xFF) | UINT(GetMenuItemCount(item->popup)) << 8;
}

// ---- LoadMenuIndirectA ----
// The template's length is not known here; it is read up to its last MF_END.
HMENU LoadMenuIndirectA(const void *lpMenuTemplate) {
  RequireWindowThread("LoadMenuIndirectA");
  if (!lpMenuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // With SIZE_MAX the reader's length check does not stop it, so the template must be well formed:
  // only its own MF_END marks end the reading.
  return LoadMenuTemplate(lpMenuTemplate, SIZE_MAX);
}

// ---- LoadMenuA ----
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  RequireWindowThread("LoadMenuA");
  HRSRC found = FindResourceA(hInstance, lpMenuName, RT_MENU);
  if (!found) return nullptr;
  // A null from LockResource is caught by LoadMenuTemplate, which answers null with
  // ERROR_INVALID_DATA.
  return LoadMenuTemplate(LockResource(LoadResource(hInstance, found)), SizeofResource(hInstance, found));
}

// The way from a handle to its record for nearly every call here. The tag is tested first, so null
// and other kinds of handles never reach the table. It sets the error on a miss, which is why
// callers just return. The shared pointer keeps the record alive for the caller even if the menu
// is destroyed meanwhile.
std::shared_ptr<Menu> FindMenuRecord(HMENU menu) {
  std::shared_ptr<Menu> found =
      (reinterpret_cast<uintptr_t>(menu) & 3) == 2 ? Menus().Find(ValueOf(menu)) : nullptr;
  if (!found) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return found;
}

// The menu table and the menu template reader.
#include "platform/win32/user/menu.h"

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

struct MenuItem {
  UINT flags = 0;  // MF_ flags as appended, MF_POPUP for a popup
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Menu handles are slots of their own table, tagged with bit 1 so they never
// equal a window or cursor handle.
using MenuTable = SlotTable<Menu, 2, 13>;

MenuTable &Menus() {
  static MenuTable table;
  return table;
}

HMENU HandleOf(uintptr_t value) { return reinterpret_cast<HMENU>(value | 2); }
uintptr_t ValueOf(HMENU menu) { return reinterpret_cast<uintptr_t>(menu) & ~uintptr_t{2}; }

std::shared_ptr<Menu> FindMenu(HMENU menu) {
  std::shared_ptr<Menu> found =
      (reinterpret_cast<uintptr_t>(menu) & 3) == 2 ? Menus().Find(ValueOf(menu)) : nullptr;
  if (!found) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return found;
}

HMENU NewMenu() {
  uintptr_t value = Menus().Insert(std::make_shared<Menu>());
  return value ? HandleOf(value) : nullptr;
}

// The item a command id or position names, looking into popups for a
// command; null when there is none.
MenuItem *FindItem(HMENU menu, UINT id, UINT flags) {
  std::shared_ptr<Menu> record = FindMenu(menu);
  if (!record) return nullptr;
  if (flags & MF_BYPOSITION) return id < record->items.size() ? &record->items[id] : nullptr;
  for (MenuItem &item : record->items) {
    if (item.popup) {
      if (MenuItem *inner = FindItem(item.popup, id, flags)) return inner;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

// Reads menu template items from `at` up to the level's MF_END into `menu`.
class TemplateReader {
 public:
  TemplateReader(const BYTE *bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Read(HMENU &menu) {
    WORD version, offset;
    if (!Word(version) || !Word(offset) || version != 0) return false;
    at_ += offset;
    menu = CreateMenu();
    if (menu && Level(menu, 0)) return true;
    if (menu) DestroyMenu(menu);
    return false;
  }

 private:
  bool Word(WORD &value) {
    if (at_ + 2 > size_) return false;
    value = WORD(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }

  bool Text(std::string &text) {
    for (WORD unit; Word(unit);) {
      if (unit == 0) return true;
      int ansi = UnicodeToAnsi(unit);
      text += ansi < 0 ? '?' : char(ansi);
    }
    return false;
  }

  // Popups nest at most this deep; a deeper template is taken as broken.
  static constexpr int kMaxDepth = 32;

  bool Level(HMENU menu, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
      WORD flags, id = 0;
      std::string text;
      if (!Word(flags)) return false;
      bool popup = flags & MF_POPUP;
      if (!popup && !Word(id)) return false;
      if (!Text(text)) return false;
      UINT state = flags & ~(MF_END | MF_POPUP);
      if (popup) {
        HMENU inner = CreatePopupMenu();
        if (!inner) return false;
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
      if (flags & MF_END) return true;
    }
  }

  const BYTE *bytes_;
  size_t size_;
  size_t at_ = 0;
};

HMENU LoadTemplate(const void *bytes, size_t size) {
  HMENU menu = nullptr;
  if (!TemplateReader(static_cast<const BYTE *>(bytes), size).Read(menu)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace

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
  if (!FindMenu(hMenu)) return FALSE;
  std::shared_ptr<Menu> record = Menus().Remove(ValueOf(hMenu), [](const Menu &) { return true; });
  if (!record) return FALSE;
  for (const MenuItem &item : record->items)
    if (item.popup) DestroyMenu(item.popup);
  return TRUE;
}

// ---- IsMenu ----
BOOL IsMenu(HMENU hMenu) {
  return (reinterpret_cast<uintptr_t>(hMenu) & 3) == 2 && Menus().IsLive(ValueOf(hMenu));
}

// ---- AppendMenuA ----
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  RequireWindowThread("AppendMenuA");
  std::shared_ptr<Menu> record = FindMenu(hMenu);
  if (!record) return FALSE;
  if (uFlags & (MF_BITMAP | MF_OWNERDRAW)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  MenuItem item;
  item.flags = uFlags & ~MF_BYPOSITION;
  if (uFlags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(uIDNewItem);
    if (!FindMenu(item.popup) || item.popup == hMenu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  } else {
    item.id = UINT(uIDNewItem);
  }
  if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = lpNewItem;
  record->items.push_back(std::move(item));
  return TRUE;
}

// ---- GetMenuItemCount ----
int GetMenuItemCount(HMENU hMenu) {
  std::shared_ptr<Menu> record = FindMenu(hMenu);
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
  return LoadTemplate(lpMenuTemplate, SIZE_MAX);
}

// ---- LoadMenuA ----
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  RequireWindowThread("LoadMenuA");
  HRSRC found = FindResourceA(hInstance, lpMenuName, RT_MENU);
  if (!found) return nullptr;
  return LoadTemplate(LockResource(LoadResource(hInstance, found)), SizeofResource(hInstance, found));
}

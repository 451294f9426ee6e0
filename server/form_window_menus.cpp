// The form window's side of its menu: the root of the tree, command ids
// for new items, the window menu built from the tree while the form has a
// window, and menu commands routed to the items and the form.
#include <cstdint>
#include <vector>

#include "forms/menu.h"
#include "objects/event_firing.h"
#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "script/vm/key_codes.h"
#include "script/vm/key_names.h"
#include "server/form_window.h"

namespace {

constexpr int32_t kLastFormMenuCommandId = 32765;
constexpr uint32_t kKeyValueVirtualKey = 0xFF;

// The accelerator entry of a key value; false for a character key, which
// no window key stands for.
bool AcceleratorOfKeyValue(uint32_t keyValue, WORD command, ACCEL &entry) {
  if ((keyValue & kKeyCharacter) == kKeyCharacter || !(keyValue & kKeyValueVirtualKey)) return false;
  const uint32_t virtualKey = keyValue & kKeyValueVirtualKey;
  // A Ctrl or Alt letter's key value carries the Shift bit of its capital,
  // which the key names always give: the key itself is meant.
  const bool letterCase = virtualKey >= 'A' && virtualKey <= 'Z' && (keyValue & (kKeyCtrl | kKeyAlt));
  const bool shift = (keyValue & kKeyShift) && !letterCase;
  entry.fVirt = static_cast<BYTE>(FVIRTKEY | (shift ? FSHIFT : 0) |
                                  ((keyValue & kKeyCtrl) ? FCONTROL : 0) | ((keyValue & kKeyAlt) ? FALT : 0));
  entry.key = static_cast<WORD>(virtualKey);
  entry.cmd = command;
  return true;
}

// Every item's shortcut, and the alternate key of a label that names two.
void CollectMenuShortcuts(COrvikWinMenu &menu, std::vector<ACCEL> &entries) {
  for (COrvikWinMenu *child : menu.Children()) {
    const char *label = child->ShortCut(nullptr, 0);
    if (*label && child->CommandId() > 0) {
      const uint32_t key = ParseKeyName(label, true, true);
      const WORD command = static_cast<WORD>(child->CommandId());
      ACCEL entry{};
      if (AcceleratorOfKeyValue(key & 0xFFFF, command, entry)) entries.push_back(entry);
      if ((key >> 16) != kNoAlternateKey && AcceleratorOfKeyValue(key >> 16, command, entry)) entries.push_back(entry);
    }
    CollectMenuShortcuts(*child, entries);
  }
}

bool FormMenuHoldsCommand(const COrvikWinMenu &menu, int32_t id) {
  if (const_cast<COrvikWinMenu &>(menu).CommandId() == id) return true;
  for (const COrvikWinMenu *child : menu.Children())
    if (FormMenuHoldsCommand(*child, id)) return true;
  return false;
}

}  // namespace

int32_t CDefWind::NextMenuCommandId() {
  // Ids run round; one a live item still holds is passed over (the tree
  // cannot hold all of them: a form holds far fewer items).
  for (int32_t tries = 0; tries < kLastFormMenuCommandId; ++tries) {
    m_menuCommandCounter = m_menuCommandCounter >= kLastFormMenuCommandId ? 1 : m_menuCommandCounter + 1;
    if (!m_rootMenu || !FormMenuHoldsCommand(*m_rootMenu, m_menuCommandCounter)) break;
  }
  return m_menuCommandCounter;
}

// Whether the built menu is still there to destroy: a bar's menu goes
// with its window.
bool CDefWind::WindowsMenuAlive() const {
  if (!m_windowsMenu) return false;
  if (!m_windowsMenuWindow) return true;
  return m_windowsMenuWindow == m_hWnd && ::IsWindow(m_hWnd) && ::GetMenu(m_hWnd) == m_windowsMenu;
}

void CDefWind::DropWindowsMenu() {
  if (WindowsMenuAlive()) {
    if (m_windowsMenuWindow) ::SetMenu(m_windowsMenuWindow, nullptr);
    DestroyMenu(m_windowsMenu);
  }
  m_windowsMenu = nullptr;
  m_windowsMenuWindow = nullptr;
}

void CDefWind::RefreshMenu() {
  if (!HasWindow()) return;
  // The tree says which items are enabled, not the command handlers: on
  // the bar and in the form's popups alike.
  m_bAutoMenuEnable = FALSE;
  if (!m_rootMenu) {
    RemoveMenu();
    return;
  }
  HMENU old = WindowsMenuAlive() ? m_windowsMenu : nullptr;
  HMENU built = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(*m_rootMenu, built);
  // An MDI child has no bar of its own: the frame's menu stays.
  if (!m_mdiChild) {
    ::SetMenu(m_hWnd, built);
    ::DrawMenuBar(m_hWnd);
  }
  if (old) DestroyMenu(old);
  m_windowsMenu = built;
  m_windowsMenuWindow = m_mdiChild ? nullptr : m_hWnd;
  RegisterMenuShortcuts();
}

void CDefWind::RegisterMenuShortcuts() {
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = nullptr;
  std::vector<ACCEL> entries;
  if (m_rootMenu) CollectMenuShortcuts(*m_rootMenu, entries);
  if (!entries.empty()) m_hAccelTable = CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

void CDefWind::RemoveMenu() {
  DropWindowsMenu();
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = nullptr;
}

BOOL CDefWind::PreTranslateMessage(MSG *pMsg) {
  const bool keyMessage = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN ||
                          pMsg->message == WM_CHAR || pMsg->message == WM_SYSCHAR;
  if (keyMessage && m_hAccelTable && HasWindow() && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
  if (keyMessage && HasWindow() && RunCommandKey(*pMsg)) return TRUE;
  return CDisplayWindow::PreTranslateMessage(pMsg);
}

// A form keeps no reference into its tree but the root, which the menu
// clears itself; the bar's edit and window items come with the menu bar.
void CDefWind::ForgetMenuBarItem(COrvikWinMenu *) {}

void CDefWind::RunMenuCommand(int32_t id) {
  if (m_rootMenu) COrvikWinMenu::DispatchCommand(*m_rootMenu, id);
  if (ISupports *face = ScriptObject()) FireOnSelection(face, static_cast<int16_t>(id));
}

void CDefWind::DetachMenus() {
  DropWindowsMenu();
  COrvikWinMenu::ForgetOwnerEverywhere(this);
  m_rootMenu = nullptr;
}

// The form window's side of its menu: the root of the tree, command ids
// for new items, the window menu built from the tree while the form has a
// window, and menu commands routed to the items and the form.
#include <cstdint>
#include <vector>

#include "forms/application_menu.h"
#include "forms/menu.h"
#include "foundation/interface_ids.h"
#include "objects/event_firing.h"
#include "platform/mfc/cmd_ui.h"
#include "server/form_aggregate.h"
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
// The command the popup keys send; no item of the form takes it.
constexpr int32_t kPopupMenuCommand = 2330;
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

}  // namespace

int32_t CDefWind::NextMenuCommandId() {
  // Ids run round; one a live item still holds is passed over (the tree
  // cannot hold all of them: a form holds far fewer items).
  for (int32_t tries = 0; tries < kLastFormMenuCommandId; ++tries) {
    m_menuCommandCounter = m_menuCommandCounter >= kLastFormMenuCommandId ? 1 : m_menuCommandCounter + 1;
    // An item holding the popup keys' command would run at those keys.
    if (m_menuCommandCounter == kPopupMenuCommand) continue;
    if (!m_rootMenu || !COrvikWinMenu::HoldsCommand(*m_rootMenu, m_menuCommandCounter)) break;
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
  DetachMenuBar();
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
  // A form without a menu of its own shows the application's: an MDI form
  // on the frame's bar, which builds it once for every such form, any
  // other on its own bar.
  COrvikWinMenu *shown = m_rootMenu ? m_rootMenu : (m_mdiChild ? nullptr : ApplicationMenu());
  if (!shown) {
    RemoveMenu();
    // The popup keys stay without a menu.
    RegisterMenuShortcuts();
    return;
  }
  HMENU old = WindowsMenuAlive() ? m_windowsMenu : nullptr;
  HMENU built = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(*shown, built);
  m_windowsMenu = built;
  m_windowsMenuWindow = m_mdiChild ? nullptr : m_hWnd;
  // An MDI child's menu shows on the frame's bar while it is active; the
  // old one is let go of only once the new one shows.
  if (m_mdiChild) {
    SetFrameMenu();
  } else {
    ::SetMenu(m_hWnd, built);
    ::DrawMenuBar(m_hWnd);
  }
  if (old) DestroyMenu(old);
  RegisterMenuShortcuts();
}

void CDefWind::RegisterMenuShortcuts() {
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = nullptr;
  std::vector<ACCEL> entries;
  // A form without a menu of its own answers the application menu's keys,
  // the menu it shows.
  if (COrvikWinMenu *shown = m_rootMenu ? m_rootMenu : ApplicationMenu())
    CollectMenuShortcuts(*shown, entries);
  AddPopupMenuShortcuts(entries);
  if (!entries.empty()) m_hAccelTable = CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
  // The popup keys are the form's own window commands, beside the table.
  InstallPopupMenuKeys();
}

COrvikWinMenu *CDefWind::PopupMenuObject() {
  ISupports *popup = m_aggregate ? m_aggregate->PopupMenu(nullptr, 0) : nullptr;
  return popup ? GetInterfaceAs<COrvikWinMenu>(popup, IID_COrvikWinMenu) : nullptr;
}

void CDefWind::AddPopupMenuShortcuts(std::vector<ACCEL> &entries) {
  m_popupKeysFor = m_aggregate ? m_aggregate->PopupMenu(nullptr, 0) : nullptr;
  COrvikWinMenu *popup = PopupMenuObject();
  if (!popup) return;
  // After the bar's, which win a key both name.
  CollectMenuShortcuts(*popup, entries);
}

void CDefWind::RemoveMenu() {
  DropWindowsMenu();
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = nullptr;
  m_popupKeysFor = nullptr;
}

BOOL CDefWind::PreTranslateMessage(MSG *pMsg) {
  const bool keyMessage = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN ||
                          pMsg->message == WM_CHAR || pMsg->message == WM_SYSCHAR;
  // The popup's shortcut keys follow the form's PopupMenu, which scripts
  // set at any time.
  if (keyMessage && HasWindow() && m_popupKeysFor != m_aggregate->PopupMenu(nullptr, 0)) RegisterMenuShortcuts();
  if (keyMessage && m_hAccelTable && HasWindow() && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
  if (keyMessage && HasWindow() && RunCommandKey(*pMsg)) return TRUE;
  return CDisplayWindow::PreTranslateMessage(pMsg);
}

// The bar's edit and window items are the bar's to forget; the form's own
// reference into its menus is its PopupMenu.
void CDefWind::ForgetMenuBarItem(COrvikWinMenu *menu) {
  ISupports *popup = m_aggregate ? m_aggregate->PopupMenu(nullptr, 0) : nullptr;
  if (popup && menu && popup == menu->ScriptFace()) m_aggregate->PopupMenu(nullptr, 1);
}

void CDefWind::RunMenuCommand(int32_t id) {
  if (m_rootMenu) COrvikWinMenu::DispatchCommand(*m_rootMenu, id);
  if (ISupports *face = ScriptObject()) FireOnSelection(face, static_cast<int16_t>(id));
}

bool CDefWind::RunMenuPath(int32_t id) {
  // A shortcut key of the popup menu, when the form's menu has no such
  // item.
  if (COrvikWinMenu *popup = PopupMenuObject();
      popup && !(m_rootMenu && COrvikWinMenu::HoldsCommand(*m_rootMenu, id)) && COrvikWinMenu::HoldsCommand(*popup, id)) {
    COrvikWinMenu::DispatchCommand(*popup, id);
    if (ISupports *face = ScriptObject()) FireOnSelection(face, static_cast<int16_t>(id));
    return true;
  }
  if (m_rootMenu) {
    RunMenuCommand(id);
    return true;
  }
  if (ApplicationMenu() && COrvikWinMenu::HoldsCommand(*ApplicationMenu(), id)) {
    RememberSelectedMenuItem(id);
    return RunGlobalMenuCommand(id, ScriptObject());
  }
  if (id != kPopupMenuCommand) return false;
  ShowPopupMenuAtControl();
  return true;
}

BOOL CDefWind::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  // The form's menu, else the application's, which the form shows without
  // one (on the frame's bar for an MDI form).
  COrvikWinMenu *shown = m_rootMenu ? m_rootMenu : ApplicationMenu();
  COrvikWinMenu *item = nMessage == WM_COMMAND && shown && static_cast<int32_t>(nID) != -1
                            ? COrvikWinMenu::FindByCommand(*shown, static_cast<int32_t>(nID))
                            : nullptr;
  if (item && item->CommandId() == static_cast<int32_t>(nID)) {
    // The tree says which items are enabled, on the frame's bar as well.
    if (nCode == CN_UPDATE_COMMAND_UI) {
      static_cast<CCmdUI *>(pExtra)->Enable(item->Enabled(0, 0));
      return TRUE;
    }
    if (nCode == CN_COMMAND && !pExtra) {
      if (shown == m_rootMenu) {
        RunMenuCommand(static_cast<int32_t>(nID));
      } else {
        RememberSelectedMenuItem(static_cast<int32_t>(nID));
        RunGlobalMenuCommand(static_cast<int32_t>(nID), ScriptObject());
      }
      return TRUE;
    }
  }
  return CDisplayWindow::OnCmdMsg(nMessage, nID, nCode, pExtra);
}

void CDefWind::DetachMenus() {
  DropWindowsMenu();
  COrvikWinMenu::ForgetOwnerEverywhere(this);
  m_rootMenu = nullptr;
}

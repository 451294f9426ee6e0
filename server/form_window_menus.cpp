// The form window's side of its menu: the root of the tree, command ids
// for new items, the window menu built from the tree while the form has a
// window, and menu commands routed to the items and the form.
#include <cstdint>

#include "forms/menu.h"
#include "objects/event_firing.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/window.h"
#include "server/form_window.h"

namespace {

constexpr int32_t kLastFormMenuCommandId = 32765;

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
  if (!m_rootMenu) {
    RemoveMenu();
    return;
  }
  // The tree says which items are enabled, not the command handlers.
  m_bAutoMenuEnable = FALSE;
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
}

void CDefWind::RemoveMenu() { DropWindowsMenu(); }

BOOL CDefWind::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A menu's command comes without a control window.
  if (lParam == 0 && m_rootMenu) {
    RunMenuCommand(static_cast<int32_t>(LOWORD(wParam)));
    return TRUE;
  }
  return CDisplayWindow::OnCommand(wParam, lParam);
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

// The form window's side of its menu: the root of the tree, command ids
// for new items, the window menu built from the tree while the form has a
// window, and menu commands routed to the items and the form.
#include <cstdint>

#include "forms/menu.h"
#include "objects/event_firing.h"
#include "platform/win32/user/menu.h"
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

void CDefWind::RefreshMenu() {
  if (!HasWindow() || !m_rootMenu) return;
  RemoveMenu();
  m_windowsMenu = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(*m_rootMenu, m_windowsMenu);
}

void CDefWind::RemoveMenu() {
  if (m_windowsMenu) DestroyMenu(m_windowsMenu);
  m_windowsMenu = nullptr;
}

// A form keeps no reference into its tree but the root, which the menu
// clears itself; the bar's edit and window items come with the menu bar.
void CDefWind::ForgetMenuBarItem(COrvikWinMenu *) {}

void CDefWind::RunMenuCommand(int32_t id) {
  if (m_rootMenu) COrvikWinMenu::DispatchCommand(*m_rootMenu, id);
  if (ISupports *face = ScriptObject()) FireOnSelection(face, static_cast<int16_t>(id));
}

void CDefWind::DetachMenus() {
  RemoveMenu();
  COrvikWinMenu::ForgetOwnerEverywhere(this);
  m_rootMenu = nullptr;
}

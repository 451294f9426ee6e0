// Updating menu items through CCmdUI.
#include "platform/mfc/cmd_ui.h"

#include "platform/mfc/menu.h"
#include "platform/mfc/wnd.h"

void CCmdUI::Enable(BOOL bOn) {
  if (m_pMenu) {
    ::EnableMenuItem(m_pMenu->GetSafeHmenu(), m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
  } else if (m_pOther) {
    m_pOther->EnableWindow(bOn);
  }
  // Set even when there is neither menu nor window, since DoUpdate reads it as "a handler has
  // decided".
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pMenu) ::CheckMenuItem(m_pMenu->GetSafeHmenu(), m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (m_pMenu) {
    HMENU menu = m_pMenu->GetSafeHmenu();
    // The item keeps its state; only MF_STRING and the text change.
    UINT state = ::GetMenuState(menu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuA(menu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  } else if (m_pOther) {
    m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler) {
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(WM_COMMAND, m_nID, CN_UPDATE_COMMAND_UI, this);
  // A handler that only sets a check or text leaves m_bEnableChanged FALSE, so the item still
  // follows its command. The CN_COMMAND query with an info block finds a target without running
  // its handler; TRUE enables the item, FALSE greys it.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    Enable(pTarget->OnCmdMsg(WM_COMMAND, m_nID, CN_COMMAND, &info));
  }
  // Reports the update query alone: an item enabled just because its command has a handler still
  // gives FALSE.
  return handled;
}

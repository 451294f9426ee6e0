// CCmdUI: the state of one user-interface item (a menu item, a status-bar
// pane) while the frame asks the command targets whether its command is
// available, checked or has another text. An ON_UPDATE_COMMAND_UI handler
// receives it; with the frame's auto-disable, an item whose command has
// neither an update handler nor a command handler anywhere along the route
// is greyed.
#pragma once

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/message_map.h"

class CMenu;
class CWnd;

// The notification codes of the command route: a command, and the question
// "update this item".
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// Passed with CN_COMMAND to ask whether a target handles a command, without
// running it: the target that would.
struct AFX_CMDHANDLERINFO {
  CCmdTarget *pTarget;
};

class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;     // the item's position in its menu, the pane's index
  UINT m_nIndexMax = 0;  // the number of items
  CMenu *m_pMenu = nullptr;  // set for menu items
  CWnd *m_pOther = nullptr;  // set for other items
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCSTR lpszText);
  // Lets the next target along the route update the item as well.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the question from pTarget; with bDisableIfNoHndler an item that
  // no update handler enabled or disabled is enabled exactly when some
  // target handles its command. TRUE when an update handler answered.
  BOOL DoUpdate(CCmdTarget *pTarget, BOOL bDisableIfNoHndler);
};

#define ON_UPDATE_COMMAND_UI(id, handler)                                                               \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(id), [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT { \
     AFX_THIS(t)->handler(reinterpret_cast<CCmdUI *>(l));                                              \
     return 0;                                                                                          \
   }},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, handler)                                                 \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(idLast),                                      \
   [](CCmdTarget *t, WPARAM, LPARAM l) -> LRESULT {                                                     \
     AFX_THIS(t)->handler(reinterpret_cast<CCmdUI *>(l));                                              \
     return 0;                                                                                          \
   }},

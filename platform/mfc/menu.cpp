// CMenu's handle keeping and stand-ins.
#include "platform/mfc/menu.h"

#include "platform/mfc/resource_handle.h"
#include "platform/mfc/temporary_objects.h"

// Every way of taking a menu ends in Attach, which refuses a null handle or a second menu, and
// DestroyMenu lets go through Detach.
IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

using TemporaryMenus = TemporaryObjects<CMenu, CMenu, HMENU, &CMenu::m_hMenu>;

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu *CMenu::FromHandle(HMENU hMenu) { return TemporaryMenus::Get(hMenu); }

BOOL CMenu::Attach(HMENU hMenu) {
  if (m_hMenu || !hMenu) return FALSE;
  TemporaryMenus::Forget(hMenu);
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU hMenu = m_hMenu;
  m_hMenu = nullptr;
  return hMenu;
}

// The m_hMenu test comes first so that no menu is made which Attach would then refuse and nobody
// would destroy.
BOOL CMenu::CreateMenu() { return !m_hMenu && Take(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return !m_hMenu && Take(::CreatePopupMenu()); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
  return !m_hMenu && Take(::LoadMenuA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach clears m_hMenu first, so the destructor cannot destroy the same menu again.
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString &rString, UINT nFlags) const {
  // Measures first: for "Open" this gives 4, and the second call gets 5 to fit the NUL.
  int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  int copied = ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(length), length + 1, nFlags);
  rString.ReleaseBuffer(copied);
  return copied;
}

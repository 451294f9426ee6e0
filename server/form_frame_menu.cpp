// An MDI child form's menu on the main frame: the child has no bar of its
// own, so the menu built from its tree shows on the frame's bar while the
// child is the active one, with the bar's window menu (or the frame's own)
// holding the list of windows. The frame lets go of a built menu before the
// form destroys it.
#include "forms/menu.h"
#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "server/form_window.h"

namespace {

constexpr UINT kFormFrameKeyTable = 1145;

}  // namespace

// The window list always goes into a menu that outlives the bar's: the
// bar's own window menu, else the frame's.
void ShowMenuOnFrameBar(CMDIFrameWnd &frame, HMENU menu, HMENU windowMenu) {
  if (!windowMenu) windowMenu = CMDIFrameWnd::GetWindowMenuPopup(frame.m_hMenuDefault);
  frame.MDISetMenu(menu, windowMenu);
  // A frame without a menu of its own shows none.
  if (!menu) ::SetMenu(frame.GetSafeHwnd(), nullptr);
  ::DrawMenuBar(frame.GetSafeHwnd());
}

void CDefWind::OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) {
  CMDIFrameWnd *frame = GetMDIFrame();
  if (frame && bActive && !hMenuAlt && m_windowsMenu && m_rootMenu) {
    ShowMenuOnFrameBar(*frame, m_windowsMenu, m_rootMenu->WindowMenuDropDown());
  } else if (frame && bActive && !hMenuAlt && !m_rootMenu && !m_hMenuShared && BuiltApplicationMenu()) {
    // A form without a menu of its own shows the application's; a window
    // with its template's menu shows that.
    ShowMenuOnFrameBar(*frame, BuiltApplicationMenu(), nullptr);
  } else {
    CDisplayWindow::OnUpdateFrameMenu(bActive, pActivateWnd, hMenuAlt);
  }
  UpdateFrameKeys();
}

void CDefWind::UpdateFrameKeys() {
  auto *frame = dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  if (!frame) return;
  bool formKeys = false;
  for (int32_t i = 0; i < FormWindowCount() && !formKeys; ++i) {
    CDefWind *form = GetFormWindowAt(i);
    formKeys = form->HasWindow() && !form->m_mdiChild && !form->GetInterface(IID_COrvikPanelObject);
  }
  if (auto *active = dynamic_cast<CDefWind *>(frame->MDIGetActive()); active && active->ShowsMenuOnFrame())
    formKeys = true;
  frame->ReplaceAccelTable(formKeys ? kFormFrameKeyTable : frame->FrameResourceId());
}

void CDefWind::SetFrameMenu() {
  CMDIFrameWnd *frame = m_mdiChild && HasWindow() ? GetMDIFrame() : nullptr;
  if (frame && frame->MDIGetActive() == this) OnUpdateFrameMenu(TRUE, this, nullptr);
}

void CDefWind::DetachMenuBar() {
  CMDIFrameWnd *frame = m_mdiChild && m_windowsMenu ? GetMDIFrame() : nullptr;
  if (!frame || ::GetMenu(frame->GetSafeHwnd()) != m_windowsMenu) return;
  ShowMenuOnFrameBar(*frame, frame->m_hMenuDefault, nullptr);
  UpdateFrameKeys();
}

bool CDefWind::ShowsMenuOnFrame() {
  CMDIFrameWnd *frame = m_mdiChild && HasWindow() ? GetMDIFrame() : nullptr;
  HMENU shown = m_rootMenu ? m_windowsMenu : BuiltApplicationMenu();
  return frame && shown && ::GetMenu(frame->GetSafeHwnd()) == shown;
}

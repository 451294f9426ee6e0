// What the memo editor's window hands to others: a right click to the form
// window that owns it (or the activation of its document window), the end
// of the session, the menu prompts of the main frame, and the focus and
// selection events of the script object of a form control's editor.
#include "controls/memo_edit.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

void CMEdit::FireMemoEvent(void (*fire)(ISupports *)) {
  ISupports *object = GetPropertyBag();
  if (object && fire) fire(object);
}

void CMEdit::OnMemoRightButtonDown(UINT flags, CPoint point) {
  if (!m_hWnd) return;
  // A top-level form window shows its own popup menu at the clicked point.
  CWnd *owner = Owner();
  if (owner && owner->m_hWnd && owner->GetInterface(IID_CDefWind) && !(owner->GetStyle() & WS_CHILD)) {
    POINT at{point.x, point.y};
    ::ClientToScreen(m_hWnd, &at);
    ::ScreenToClient(owner->m_hWnd, &at);
    ::SendMessageA(owner->m_hWnd, WM_RBUTTONDOWN, flags, MAKELPARAM(at.x, at.y));
    return;
  }
  for (HWND window = ::GetParent(m_hWnd); window; window = ::GetParent(window)) {
    if (!(::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_MDICHILD)) continue;
    HWND client = ::GetParent(window);
    if (client && reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) != window)
      ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
    return;
  }
}

BOOL CMEdit::OnMemoQueryEndSession() { return QueryCloseAndDetach() ? TRUE : FALSE; }

void CMEdit::OnMemoMenuSelect(WPARAM wParam, LPARAM lParam) {
  // The main frame shows the prompt of the item in its status bar.
  HWND frame = GetFrameWindow();
  if (frame && ::IsWindow(frame) && frame != m_hWnd) ::SendMessageA(frame, WM_MENUSELECT, wParam, lParam);
}

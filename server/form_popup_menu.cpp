// The form's popup menu opened by the user: the right button opens it where
// it was pressed, and the popup keys (the Apps key and Shift+F10 with their
// modifiers) at the centre of the current control. The popup's place is
// handed over in character cells, the unit a popup measures its place in,
// so it opens where the mouse was whatever the form's own unit.
#include "forms/menu_popup.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kFormEventRightButtonDown = 13;

}  // namespace

void CDefWind::ShowPopupMenuAt(POINT client) {
  auto *popup = GetInterfaceAs<IPopupMenuProps>(m_aggregate->PopupMenu(nullptr, 0), IID_IPopupMenuProps);
  if (!popup || m_showingPopup) return;
  // Cleared however the popup's handlers end.
  struct ShowingPopup {
    bool &flag;
    explicit ShowingPopup(bool &f) : flag(f) { flag = true; }
    ~ShowingPopup() { flag = false; }
  } showing{m_showingPopup};
  const int32_t cellWidth = GetCharWidth(), cellHeight = GetRowHeight();
  popup->Left(cellWidth > 0 ? static_cast<long double>(client.x) / cellWidth : 0, 1);
  popup->Top(cellHeight > 0 ? static_cast<long double>(client.y) / cellHeight : 0, 1);
  popup->Open();
}

void CDefWind::ShowPopupMenuAtControl() {
  HWND window = m_currentControl ? ControlWindowHandle(m_currentControl) : nullptr;
  if (!window || !HasWindow()) return;
  RECT client{};
  ::GetClientRect(window, &client);
  POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  ::MapWindowPoints(window, m_hWnd, &centre, 1);
  ShowPopupMenuAt(centre);
}

LRESULT CDefWind::OnFormRightDown(WPARAM wParam, LPARAM lParam) {
  Default();
  ShowPopupMenuAt(POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
  FireMouseEvent(kFormEventRightButtonDown, wParam, lParam);
  return 0;
}

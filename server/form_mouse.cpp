// The mouse over an open form's own client area becomes the form's mouse
// events, each with the message's key flags and the position in the form's
// unit, scrolled contents included. A move fires only when the mouse is at
// another point than at the last move.
#include <cstdint>

#include "forms/panel_object.h"
#include "objects/events.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_window.h"

namespace {

constexpr int kFormEventLeftDblClick = 4;
constexpr int kFormEventLeftMouseDown = 5;
constexpr int kFormEventLeftMouseUp = 6;
constexpr int kFormEventMiddleDblClick = 9;
constexpr int kFormEventMiddleMouseDown = 10;
constexpr int kFormEventMiddleMouseUp = 11;
constexpr int kFormEventRightDblClick = 12;
constexpr int kFormEventRightMouseUp = 14;
constexpr int kFormEventMouseMove = 15;
constexpr UINT kComboHideDropDown = 0x014F;  // CB_SHOWDROPDOWN

// The position of the last mouse move over any form, program-wide: one move
// reported twice (the layer repeats a move after a window change) fires once.
POINT lastFormMousePoint{0, 0};

int32_t FormMouseX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }
int32_t FormMouseY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(lParam)); }

}  // namespace

void CDefWind::FireMouseEvent(int event, WPARAM flags, LPARAM lParam) {
  const long double x = PixelsToUnitsX(FormMouseX(lParam) + m_horizontalOffset);
  const long double y = PixelsToUnitsY(FormMouseY(lParam) + m_verticalOffset);
  FireEvent(event, ScriptObject(), static_cast<int>(flags), x, y);
}

void CDefWind::CloseDropDownLists() {
  for (COrvikPanelObject *control : m_controls)
    if (control->Kind() == kControlSelect)
      if (HWND window = ControlWindowHandle(control)) ::SendMessageA(window, kComboHideDropDown, FALSE, 0);
}

LRESULT CDefWind::OnFormLeftDown(WPARAM wParam, LPARAM lParam) {
  CloseDropDownLists();
  CDisplayWindow::OnLButtonDown(static_cast<UINT>(wParam), CPoint(FormMouseX(lParam), FormMouseY(lParam)));
  FireMouseEvent(kFormEventLeftMouseDown, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormLeftUp(WPARAM wParam, LPARAM lParam) {
  CDisplayWindow::OnLButtonUp(static_cast<UINT>(wParam), CPoint(FormMouseX(lParam), FormMouseY(lParam)));
  FireMouseEvent(kFormEventLeftMouseUp, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormMouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_mousePointer != 0) ::SetCursor(m_cursor);
  CDisplayWindow::OnMouseMove(static_cast<UINT>(wParam), CPoint(FormMouseX(lParam), FormMouseY(lParam)));
  const POINT at{FormMouseX(lParam), FormMouseY(lParam)};
  if (at.x == lastFormMousePoint.x && at.y == lastFormMousePoint.y) return 0;
  lastFormMousePoint = at;
  FireMouseEvent(kFormEventMouseMove, wParam, lParam);
  return 0;
}

// The buttons whose only handling before the event is the default (the
// right button's, which also opens the popup menu, is in
// form_popup_menu.cpp).
LRESULT CDefWind::DefaultThenMouseEvent(int event, WPARAM wParam, LPARAM lParam) {
  Default();
  FireMouseEvent(event, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormLeftDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventLeftDblClick, w, l); }
LRESULT CDefWind::OnFormRightUp(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventRightMouseUp, w, l); }
LRESULT CDefWind::OnFormRightDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventRightDblClick, w, l); }
LRESULT CDefWind::OnFormMiddleDown(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventMiddleMouseDown, w, l); }
LRESULT CDefWind::OnFormMiddleUp(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventMiddleMouseUp, w, l); }
LRESULT CDefWind::OnFormMiddleDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kFormEventMiddleDblClick, w, l); }

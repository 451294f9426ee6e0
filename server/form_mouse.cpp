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

constexpr int kEventLeftDblClick = 4;
constexpr int kEventLeftMouseDown = 5;
constexpr int kEventLeftMouseUp = 6;
constexpr int kEventMiddleDblClick = 9;
constexpr int kEventMiddleMouseDown = 10;
constexpr int kEventMiddleMouseUp = 11;
constexpr int kEventRightDblClick = 12;
constexpr int kEventRightMouseDown = 13;
constexpr int kEventRightMouseUp = 14;
constexpr int kEventMouseMove = 15;
constexpr UINT kComboHideDropDown = 0x014F;  // CB_SHOWDROPDOWN

// The position of the last mouse move over any form, program-wide: one move
// reported twice (the layer repeats a move after a window change) fires once.
POINT lastFormMousePoint{0, 0};

int32_t MouseX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }
int32_t MouseY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(lParam)); }

}  // namespace

void CDefWind::FireMouseEvent(int event, WPARAM flags, LPARAM lParam) {
  const long double x = PixelsToUnitsX(MouseX(lParam) + m_horizontalOffset);
  const long double y = PixelsToUnitsY(MouseY(lParam) + m_verticalOffset);
  FireEvent(event, ScriptObject(), static_cast<int>(flags), x, y);
}

void CDefWind::CloseDropDownLists() {
  for (COrvikPanelObject *control : m_controls)
    if (control->Kind() == kControlSelect)
      if (HWND window = ControlWindowHandle(control)) ::SendMessageA(window, kComboHideDropDown, FALSE, 0);
}

LRESULT CDefWind::OnFormLeftDown(WPARAM wParam, LPARAM lParam) {
  CloseDropDownLists();
  CDisplayWindow::OnLButtonDown(static_cast<UINT>(wParam), CPoint(MouseX(lParam), MouseY(lParam)));
  FireMouseEvent(kEventLeftMouseDown, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormLeftUp(WPARAM wParam, LPARAM lParam) {
  CDisplayWindow::OnLButtonUp(static_cast<UINT>(wParam), CPoint(MouseX(lParam), MouseY(lParam)));
  FireMouseEvent(kEventLeftMouseUp, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormMouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_mousePointer != 0) ::SetCursor(m_cursor);
  CDisplayWindow::OnMouseMove(static_cast<UINT>(wParam), CPoint(MouseX(lParam), MouseY(lParam)));
  const POINT at{MouseX(lParam), MouseY(lParam)};
  if (at.x == lastFormMousePoint.x && at.y == lastFormMousePoint.y) return 0;
  lastFormMousePoint = at;
  FireMouseEvent(kEventMouseMove, wParam, lParam);
  return 0;
}

// The buttons whose only handling before the event is the default.
LRESULT CDefWind::DefaultThenMouseEvent(int event, WPARAM wParam, LPARAM lParam) {
  Default();
  FireMouseEvent(event, wParam, lParam);
  return 0;
}

LRESULT CDefWind::OnFormLeftDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventLeftDblClick, w, l); }
LRESULT CDefWind::OnFormRightDown(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventRightMouseDown, w, l); }
LRESULT CDefWind::OnFormRightUp(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventRightMouseUp, w, l); }
LRESULT CDefWind::OnFormRightDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventRightDblClick, w, l); }
LRESULT CDefWind::OnFormMiddleDown(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventMiddleMouseDown, w, l); }
LRESULT CDefWind::OnFormMiddleUp(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventMiddleMouseUp, w, l); }
LRESULT CDefWind::OnFormMiddleDouble(WPARAM w, LPARAM l) { return DefaultThenMouseEvent(kEventMiddleDblClick, w, l); }

// What the designer asks of every control: its place given and read in the
// form window's client coordinates, and its outline drawn.
#include <utility>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_geometry.h"

void COrvikPanelObject::NormalizeRect(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (!m_container) return;
  if (m_fixedHeight != 0) rect.bottom = rect.top + m_container->UnitsToPixelsY(m_fixedHeight);
  // The form's pixels count from its scrolled origin.
  OffsetRect(&rect, m_container->GetScrollX(), m_container->GetScrollY());
  m_rect = rect;
  RecomputeUnits();
  MoveWindowToRect();
}

void COrvikPanelObject::GetWindowRectInForm(RECT &out) {
  SyncRectFromWindow(out);
  if (m_container) OffsetRect(&out, -m_container->GetScrollX(), -m_container->GetScrollY());
}

void COrvikPanelObject::MoveToRect(const RECT &rect) {
  RECT current{};
  GetWindowRectInForm(current);
  if (!EqualRect(&current, &rect)) NormalizeRect(rect);
}

void COrvikPanelObject::DrawDesignOutline(HWND target, HDC dc) {
  RECT place{};
  GetWindowRectInForm(place);
  IControlWindowHost *host = WindowHost();
  HWND owner = host ? host->GetOwnerWnd() : nullptr;
  if (owner && target && owner != target) MapWindowPoints(owner, target, reinterpret_cast<POINT *>(&place), 2);
  FrameRect(dc, &place, GetSysColorBrush(COLOR_WINDOWFRAME));
}

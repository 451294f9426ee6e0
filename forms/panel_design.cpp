// What the designer asks of every control: its place given and read in the
// form window's client coordinates, and its outline drawn.
#include <utility>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_geometry.h"

// Takes the corners in the form window's client pixels and in either order; the by-value copy is
// what gets swapped. Without a container nothing is stored or moved.
void COrvikPanelObject::NormalizeRect(RECT rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  if (!m_container) return;
  // A fixed height overrides the given bottom edge. It is measured from the top, so the swap has
  // to come first.
  if (m_fixedHeight != 0) rect.bottom = rect.top + m_container->UnitsToPixelsY(m_fixedHeight);
  // The form's pixels count from its scrolled origin.
  OffsetRect(&rect, m_container->GetScrollX(), m_container->GetScrollY());
  // Stored before RecomputeUnits, which derives the unit fields from it.
  m_rect = rect;
  RecomputeUnits();
  MoveWindowToRect();
}

// Takes off the scroll offset that NormalizeRect adds: with the form scrolled down 30 pixels, a
// stored top of 100 is given as 70.
void COrvikPanelObject::GetWindowRectInForm(RECT &out) {
  SyncRectFromWindow(out);
  if (m_container) OffsetRect(&out, -m_container->GetScrollX(), -m_container->GetScrollY());
}

void COrvikPanelObject::MoveToRect(const RECT &rect) {
  RECT current{};
  GetWindowRectInForm(current);
  // An unchanged place is skipped, so the units are not derived again from whole pixels.
  if (!EqualRect(&current, &rect)) NormalizeRect(rect);
}

void COrvikPanelObject::DrawDesignOutline(HWND target, HDC dc) {
  RECT place{};
  GetWindowRectInForm(place);
  IControlWindowHost *host = WindowHost();
  HWND owner = host ? host->GetOwnerWnd() : nullptr;
  // The count of 2 treats the rectangle as its two corner points, both carried into the target's
  // client coordinates.
  if (owner && target && owner != target) MapWindowPoints(owner, target, reinterpret_cast<POINT *>(&place), 2);
  FrameRect(dc, &place, GetSysColorBrush(COLOR_WINDOWFRAME));
}

void COrvikPanelObject::PaintDesignFrame() {
  RECT place{};
  GetWindowRectInForm(place);
  // Each handle is 5 pixels square and reaches 2 outside the control: a left edge at 10 gives a
  // handle from 8 up to, not including, 13.
  constexpr LONG kReach = 2, kSide = 5;
  const RECT outer{place.left - kReach, place.top - kReach, place.right + kReach, place.bottom + kReach};
  const RECT inner{outer.left + kSide, outer.top + kSide, outer.right - kSide, outer.bottom - kSide};
  const LONG middleX = place.left + (place.right - place.left) / 2;
  const LONG middleY = place.top + (place.bottom - place.top) / 2;
  RECT *handle = m_designHandles;
  handle[0] = {outer.left, outer.top, inner.left, inner.top};
  handle[1] = {middleX - 2, outer.top, middleX + 3, inner.top};
  handle[2] = {inner.right, outer.top, outer.right, inner.top};
  handle[3] = {outer.left, middleY - 2, inner.left, middleY + 3};
  handle[4] = {inner.right, middleY - 2, outer.right, middleY + 3};
  handle[5] = {outer.left, inner.bottom, inner.left, outer.bottom};
  handle[6] = {middleX - 2, inner.bottom, middleX + 3, outer.bottom};
  handle[7] = {inner.right, inner.bottom, outer.right, outer.bottom};
  // On a small control a middle handle would cover a corner's.
  constexpr int kMiddleAndCorners[4][3] = {{1, 0, 2}, {3, 0, 5}, {4, 2, 7}, {6, 5, 7}};
  // Each entry holds a middle handle, then the two corners on its side. Measured from the left
  // edge, a control 10 wide has its middle at 3 to 8 and its right corner from 7, so the middle is
  // emptied; at 11 the corner starts at 8 and both stay.
  for (const auto &entry : kMiddleAndCorners) {
    RECT overlap{};
    if (IntersectRect(&overlap, &handle[entry[0]], &handle[entry[1]]) ||
        IntersectRect(&overlap, &handle[entry[0]], &handle[entry[2]]))
      handle[entry[0]] = RECT{};
  }
  if (IControlWindowHost *host = WindowHost()) host->ShowDesignHandles(*this, m_designHandles);
}

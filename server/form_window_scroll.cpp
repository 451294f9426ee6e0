// The form window's scroll bars, kept in step with its controls' extent by
// the ScrollBar mode and moved by the user in whole steps of the form's
// character width and row height, and the current page:
// the windows of the controls on it shown, the others hidden, and the focus
// moved off a hidden control.
#include <algorithm>

#include "forms/panel_object.h"
#include "foundation/scoped_cell.h"
#include "forms/vbx_form_hooks.h"
#include "objects/event_firing.h"
#include "platform/mfc/cmd_target.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/scrolling.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/conversions.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int32_t kScrollBarsOff = 0;
constexpr int32_t kScrollBarsOn = 1;
constexpr int32_t kScrollBarsAutomatic = 2;
constexpr int kDisabledBarRange = 100;

void SetFormBarRange(HWND window, int bar, int maximum, int page) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(std::max(page, 0));
  ::SetScrollInfo(window, bar, &info, TRUE);
}

int32_t RoundedDown(int32_t value, int32_t unit) { return unit > 0 ? value / unit * unit : value; }

bool FormRadioIsChecked(COrvikPanelObject &radio) {
  ScopedCell checked;
  radio.Value(*checked, 0);
  return ValueToLogical(*checked) != 0;
}

}  // namespace

RECT CDefWind::GetControlsBounds() {
  RECT bounds{};
  for (COrvikPanelObject *control : m_controls) {
    if (!control->IsOnCurrentPage()) continue;
    RECT place{};
    if (HWND window = ControlWindowHandle(control)) {
      ::GetWindowRect(window, &place);
      ::MapWindowPoints(nullptr, SurfaceWindow(), reinterpret_cast<POINT *>(&place), 2);
      ::OffsetRect(&place, m_horizontalOffset, m_verticalOffset);
    } else {
      control->GetStoredRect(place);
    }
    bounds.left = std::max(bounds.left, place.left);
    bounds.top = std::max(bounds.top, place.top);
    bounds.right = std::max(bounds.right, place.right);
    bounds.bottom = std::max(bounds.bottom, place.bottom);
  }
  return bounds;
}

void CDefWind::ScrollFormTo(int32_t x, int32_t y) {
  const int32_t dx = m_horizontalOffset - x, dy = m_verticalOffset - y;
  if (dx == 0 && dy == 0) return;
  m_horizontalOffset = x;
  m_verticalOffset = y;
  ::ScrollWindow(SurfaceWindow(), dx, dy, nullptr, nullptr);
}

void CDefWind::UpdateScrollBars() {
  if (!m_hWnd) return;
  const int32_t cell = std::max(GetCharWidth(), 1), row = std::max(GetRowHeight(), 1);
  RECT bounds = GetControlsBounds();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  bounds = {RoundedDown(bounds.left, cell), RoundedDown(bounds.top, row), RoundedDown(bounds.right, cell),
            RoundedDown(bounds.bottom, row)};
  const int32_t width = RoundedDown(client.right, cell), height = RoundedDown(client.bottom, row);
  if (m_scrollBar == kScrollBarsAutomatic) {
    // One direction at a time: a bar shows while the controls reach past
    // the client area, and stays while the form is scrolled.
    auto automatic = [&](int bar, int32_t farEdge, int32_t nearEdge, int32_t size, int32_t &offset) {
      if (size < farEdge) {
        SetFormBarRange(m_hWnd, bar, farEdge, size);
        const int32_t limit = std::max(nearEdge, size);
        if (offset > limit) bar == SB_HORZ ? ScrollFormTo(limit, m_verticalOffset) : ScrollFormTo(m_horizontalOffset, limit);
      } else if (offset == 0) {
        SetFormBarRange(m_hWnd, bar, 0, 0);
      }
    };
    automatic(SB_HORZ, bounds.right, bounds.left, width, m_horizontalOffset);
    automatic(SB_VERT, bounds.bottom, bounds.top, height, m_verticalOffset);
  } else if (m_scrollBar == kScrollBarsOn) {
    if (bounds.right <= width) ScrollFormTo(0, m_verticalOffset);
    if (bounds.bottom <= height) ScrollFormTo(m_horizontalOffset, 0);
    const int32_t across = std::max<int32_t>(bounds.left, width), down = std::max<int32_t>(bounds.top, height);
    SetFormBarRange(m_hWnd, SB_HORZ, across, 0);
    SetFormBarRange(m_hWnd, SB_VERT, down, 0);
    ScrollFormTo(std::min(m_horizontalOffset, across), std::min(m_verticalOffset, down));
  } else if (m_scrollBar == kScrollBarsOff) {
    SetFormBarRange(m_hWnd, SB_HORZ, 0, 0);
    SetFormBarRange(m_hWnd, SB_VERT, 0, 0);
    return;
  } else {
    SetFormBarRange(m_hWnd, SB_HORZ, kDisabledBarRange, 0);
    SetFormBarRange(m_hWnd, SB_VERT, kDisabledBarRange, 0);
    ::EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
    return;
  }
  ::SetScrollPos(m_hWnd, SB_HORZ, m_horizontalOffset, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, m_verticalOffset, TRUE);
}

void CDefWind::ShowCurrentPage() {
  if (!m_hWnd || m_buildingControls) return;
  const bool ownerVisible = ::IsWindowVisible(m_hWnd) != 0;
  for (COrvikPanelObject *control : m_controls) {
    if (control->Kind() == kControlLine || control->Kind() == kControlShape) {
      if (control->PageNo() != 0) {
        RECT place{};
        control->GetStoredRect(place);
        ::InflateRect(&place, 2, 2);
        ::InvalidateRect(SurfaceWindow(), &place, TRUE);
      }
      continue;
    }
    HWND window = ControlWindowHandle(control);
    if (!window) continue;
    const bool show = control->IsOnCurrentPage() && (!m_runMode || IsShownWhileRunning(*control));
    if (show == (::IsWindowVisible(window) != 0) && ownerVisible) continue;
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  }
  if (!m_runMode) return;
  HWND current = ControlWindowHandle(m_currentControl);
  if (current && ::IsWindowVisible(current)) return;
  if (COrvikPanelObject *control = FindFirstFocusableControl()) {
    m_currentControl = control;
    ::SetFocus(ControlWindowHandle(control));
  }
}

COrvikPanelObject *CDefWind::FindFirstFocusableControl() {
  for (COrvikPanelObject *control : m_controls) {
    if (!control->IsOnCurrentPage() || !ControlTakesFocus(control)) continue;
    // Of a radio group only the checked button takes the focus here.
    if (control->Kind() == kControlRadio && !FormRadioIsChecked(*control)) continue;
    return control;
  }
  return nullptr;
}

LRESULT CDefWind::OnFormScroll(int bar, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  CWaitCursor wait;
  // A control's own scroll bar tells its parent too: that is the control's.
  if (lParam != 0) return 0;
  // The position stays on whole steps.
  const bool across = bar == SB_HORZ;
  const int32_t step = std::max(UserScrollStep(across), 1);
  const int32_t offset = across ? m_horizontalOffset : m_verticalOffset;
  int32_t target = offset;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: target = offset - step; break;
    case SB_LINEDOWN: target = offset + step; break;
    case SB_PAGEUP: target = offset - 2 * step; break;
    case SB_PAGEDOWN: target = offset + 2 * step; break;
    case SB_THUMBPOSITION: target = static_cast<int16_t>(HIWORD(wParam)); break;
    default: break;
  }
  target = target / step * step;
  // Never past the farthest control edge or the client area, whichever
  // reaches further.
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const RECT bounds = GetControlsBounds();
  const int32_t farthest = across ? bounds.left : bounds.top;
  const int32_t visible = across ? client.right : client.bottom;
  target = std::clamp(target, 0, std::max(farthest / step * step, visible / step * step));
  if (target == offset) return 0;
  const int before = ::GetScrollPos(m_hWnd, bar);
  ::SetScrollPos(m_hWnd, bar, target, TRUE);
  const int now = ::GetScrollPos(m_hWnd, bar);
  // The bar's range may hold the position back: only a move it made
  // scrolls the contents.
  if (now == before) return 0;
  across ? ScrollFormTo(now, m_verticalOffset) : ScrollFormTo(m_horizontalOffset, now);
  AfterUserScroll();
  if (now == 0) UpdateScrollBars();
  return 0;
}

int32_t CDefWind::UserScrollStep(bool across) { return across ? GetCharWidth() : GetRowHeight(); }

LRESULT CDefWind::OnFormVerticalScroll(WPARAM wParam, LPARAM lParam) { return OnFormScroll(SB_VERT, wParam, lParam); }

LRESULT CDefWind::OnFormHorizontalScroll(WPARAM wParam, LPARAM lParam) { return OnFormScroll(SB_HORZ, wParam, lParam); }

void CDefWind::OnSize(UINT type, int cx, int cy) {
  m_aggregate->DeleteBackgroundBitmap();
  CDisplayWindow::OnSize(type, cx, cy);
  UpdateScrollBars();
  FireOnSize(ScriptObject(), static_cast<int16_t>(type), PixelsToUnitsX(cx + m_horizontalOffset),
             PixelsToUnitsY(cy + m_verticalOffset));
}

void CDefWind::OnMove(int x, int y) {
  Default();
  FireOnMove(ScriptObject(), PixelsToUnitsX(x + m_horizontalOffset), PixelsToUnitsY(y + m_verticalOffset), 0);
}

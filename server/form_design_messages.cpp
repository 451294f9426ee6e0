// Window messages a workspace form answers for its design side: scrolling
// by the grid's steps with the overlay kept over the moved controls, keys
// handed to the overlay (Shift+F2 switching modes where the workspace
// allows it, Esc closing a running form that allows it), the focus, moves,
// sizes and activation that a designed form records as
// changes or shows in the inspector, the mode commands of the system menu,
// the end of the session asking to save, and palette changes repainting
// the controls that show pictures.
#include <algorithm>

#include "data/engine/work_area_context.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/setting_keys.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_design_window.h"

namespace {

constexpr uint32_t kDesignKeyRunCommand = 2561, kDesignKeyDesignCommand = 2562;
// Controls that draw pictures in the palette: images and kind 29.
constexpr int32_t kPaletteControlKind = 29;
// The view reaches this far past the client area, so that no edge of it
// shows while the window is sized.
constexpr int kViewOverhang = 50;

}  // namespace

int32_t CDefFormWind::UserScrollStep(bool across) {
  if (IsRunning()) return CDefWind::UserScrollStep(across);
  // The grid: one character (two widths across, so that a step clears a
  // character's width on both sides), or its pixel steps.
  if (GetFormDesignerGridOneCharacter()) return across ? 2 * GetCharWidth() : GetRowHeight();
  const SettingPair grid = GetFormDesignerGridPixelUnits();
  return across ? grid.first : grid.second;
}

void CDefFormWind::AfterUserScroll() {
  if (IsRunning() || !m_overlay || !m_hWnd) return;
  m_overlay->BringToTop();
  m_overlay->RedrawSelectionFrames();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  RepaintDesignRect(client, client, true);
}

LRESULT CDefFormWind::OnDesignKeyDown(WPARAM wParam, LPARAM lParam) {
  const bool shifted = ::GetKeyState(VK_SHIFT) < 0;
  if (wParam == VK_F2 && shifted) {
    if (FormDesignerServices().AllowModeSwitch())
      OnModeCommand(IsRunning() ? kDesignKeyDesignCommand : kDesignKeyRunCommand);
    return 0;
  }
  if (!IsRunning()) {
    if (m_overlay) m_overlay->KeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
  }
  // Esc closes a running form whose EscExit allows it once it may leave
  // its record.
  if (wParam == VK_ESCAPE) {
    CloseOnEscape();
    return 0;
  }
  return Default();
}

LRESULT CDefFormWind::OnDesignSetFocus(WPARAM wParam, LPARAM lParam) {
  if (!m_mdiChild) ActivateDesign();
  MarkLastActiveFormWindow();
  const LRESULT answer = OnSetFocusMessage(wParam, lParam);
  // A picture drawn with the palette of the window that had the focus
  // draws again with this one's.
  if (m_hWnd && !::IsIconic(m_hWnd)) {
    for (int32_t index = 0; index < GetControlCount(); ++index) {
      COrvikPanelObject *control = GetControl(index);
      if (!control || (control->Kind() != kControlImage && control->Kind() != kPaletteControlKind)) continue;
      if (HWND window = control->Window(); window && ::IsWindowVisible(window)) {
        ::InvalidateRect(window, nullptr, TRUE);
        break;
      }
    }
  }
  // A designed form's keys go through its view to the overlay.
  if (!IsRunning() && m_view && m_view->m_hWnd) ::SetFocus(m_view->m_hWnd);
  return answer;
}

LRESULT CDefFormWind::OnDesignSize(WPARAM wParam, LPARAM lParam) {
  const int width = static_cast<int16_t>(LOWORD(lParam)), height = static_cast<int16_t>(HIWORD(lParam));
  OnSize(static_cast<UINT>(wParam), width, height);
  if (IsRunning() && wParam == SIZE_RESTORED) FocusControlAfterRestore();
  if (m_view && m_view->m_hWnd) m_view->PlaceInFrame(GetViewOrigin(), width + kViewOverhang, height + kViewOverhang);
  if (IsRunning()) return 0;
  m_modified = true;
  if (m_overlay) m_overlay->FitToForm();
  return 0;
}

LRESULT CDefFormWind::OnDesignMove(WPARAM, LPARAM lParam) {
  if (IsRunning()) {
    OnMove(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
    return 0;
  }
  Default();
  // The inspector shows the new place.
  if (auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch)) bag->NotifyChanged();
  m_modified = true;
  return 0;
}

LRESULT CDefFormWind::OnDesignMdiActivate(WPARAM wParam, LPARAM lParam) {
  if (!IsRunning() && reinterpret_cast<HWND>(lParam) == m_hWnd) {
    SetActiveSession(Session());
    ActivateDesign();
    ::InvalidateRect(SurfaceWindow(), nullptr, TRUE);
    ::UpdateWindow(SurfaceWindow());
  }
  return OnMdiActivateMessage(wParam, lParam);
}

LRESULT CDefFormWind::OnDesignSysCommand(WPARAM wParam, LPARAM lParam) {
  if (wParam == kDesignKeyRunCommand || wParam == kDesignKeyDesignCommand) {
    OnModeCommand(static_cast<uint32_t>(wParam));
    return 0;
  }
  return OnSysCommandMessage(wParam, lParam);
}

LRESULT CDefFormWind::OnDesignQueryEndSession(WPARAM wParam, LPARAM lParam) {
  if (!IsRunning()) return QuerySave() ? TRUE : FALSE;
  return OnQueryEndSessionMessage(wParam, lParam);
}

int CDefFormWind::InvalidatePaletteControls() {
  int invalidated = 0;
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    if (!control || (control->Kind() != kControlImage && control->Kind() != kPaletteControlKind)) continue;
    HWND window = control->Window();
    if (!window || !::IsWindowVisible(window)) continue;
    ::InvalidateRect(window, nullptr, TRUE);
    ++invalidated;
  }
  return invalidated;
}

LRESULT CDefFormWind::OnDesignPaletteChanged(WPARAM, LPARAM) {
  InvalidatePaletteControls();
  return 0;
}

LRESULT CDefFormWind::OnDesignQueryNewPalette(WPARAM, LPARAM) { return InvalidatePaletteControls() > 0 ? TRUE : FALSE; }

void CDefFormWind::FocusControlAfterRestore() {
  COrvikPanelObject *control = CurrentControl();
  for (int32_t index = 0; !control && index < GetControlCount(); ++index)
    if (ControlTakesFocus(GetControl(index))) control = GetControl(index);
  HWND window = control ? ControlWindowHandle(control) : nullptr;
  if (window && ::IsWindowVisible(window) && ::GetFocus() != window) ::SetFocus(window);
}

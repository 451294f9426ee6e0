// Window messages of an open form that keep its controls in step: the focus
// the form's window receives goes on to its current control, the open
// drop-down lists of its select controls close when the frame is clicked or
// the run time asks, and the end of the session waits for a modal read.
#include <cstdint>

#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/runtime_host.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_window.h"

namespace {

// Program-wide: a focus change made while the form hands on the focus runs
// only the default.
bool formSetFocusRunning = false;

class FormSetFocusGuard {
 public:
  FormSetFocusGuard() { formSetFocusRunning = true; }
  ~FormSetFocusGuard() { formSetFocusRunning = false; }
  FormSetFocusGuard(const FormSetFocusGuard &) = delete;
  FormSetFocusGuard &operator=(const FormSetFocusGuard &) = delete;
};

}  // namespace

void CDefWind::FocusCurrentControl() {
  if (!m_currentControl) FocusFirstControl();
  COrvikPanelObject *control = m_currentControl;
  if (!control) return;
  HWND window = ControlWindowHandle(control);
  if (window && ::IsWindowEnabled(window) && ::IsWindowVisible(window)) ::SetFocus(window);
}

LRESULT CDefWind::OnSetFocusMessage(WPARAM, LPARAM) {
  if (formSetFocusRunning || !m_runMode) return Default();
  FormSetFocusGuard guard;
  const LRESULT answer = Default();
  if (m_controls.empty()) {
    RuntimeHost().SetStatusPromptText(m_statusMessage, true);
    return answer;
  }
  FocusCurrentControl();
  return answer;
}

LRESULT CDefWind::OnQueryEndSessionMessage(WPARAM, LPARAM) {
  HWND frame = GetFrameWindow();
  return !frame || ::IsWindowEnabled(frame);
}

LRESULT CDefWind::OnNcLeftDownMessage(WPARAM, LPARAM) {
  CloseDropDownLists();
  return Default();
}

LRESULT CDefWind::OnCloseDropDownsMessage(WPARAM, LPARAM) {
  CloseDropDownLists();
  return 0;
}

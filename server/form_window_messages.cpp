// Window messages of an open form that keep its controls in step: the focus
// the form's window receives goes on to its current control and fires the
// form's onFocus, the open
// drop-down lists of its select controls close when the frame is clicked or
// the run time asks, and the end of the session waits for a modal read.
#include <cstdint>

#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/runtime_host.h"
#include "objects/event_firing.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"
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

void CDefWind::FocusControlAfterSizing() {
  if (!m_runMode || !m_hWnd || m_buildingControls) return;
  if (!m_currentControl) m_currentControl = FindFirstFocusableControl();
  HWND window = ControlWindowHandle(m_currentControl);
  if (!window || !::IsWindowVisible(window) || ::GetFocus() == window) return;
  // The focus moving into a document window behind the active one would
  // leave the keys going where the caption says they do not: the window
  // comes forward first, as a popup form's does with its focus. Under a
  // modal window (the frame disabled) neither moves.
  if (CMDIFrameWnd *frame = m_mdiChild ? GetMDIFrame() : nullptr;
      frame && frame->MDIGetActive() != this && ::IsWindowEnabled(frame->m_hWnd))
    frame->MDIActivate(this);
  if (::GetFocus() != window) ::SetFocus(window);
}

LRESULT CDefWind::OnSetFocusMessage(WPARAM, LPARAM) {
  if (formSetFocusRunning || !m_runMode) return Default();
  LRESULT answer = 0;
  {
    FormSetFocusGuard guard;
    answer = Default();
    if (m_controls.empty())
      RuntimeHost().SetStatusPromptText(m_statusMessage, true);
    else
      FocusCurrentControl();
  }
  // The focus is where it goes; another form its onFocus activates hands
  // on its own.
  FireFormOnFocus();
  return answer;
}

void CDefWind::FireFormOnFocus() {
  // Not again while the form's own onFocus runs; a failing handler takes
  // the mark away with it, so the next focus fires again.
  if (m_firingOnFocus || ::InSendMessage()) return;
  struct FiringMark {
    CDefWind &form;
    explicit FiringMark(CDefWind &owner) : form(owner) {
      form.m_firingOnFocus = true;
      form.AddRef();
    }
    ~FiringMark() {
      form.m_firingOnFocus = false;
      form.Release();
    }
    FiringMark(const FiringMark &) = delete;
    FiringMark &operator=(const FiringMark &) = delete;
  } mark(*this);
  FireOnFocus(ScriptObject());
  if (IKoralSchedule *queue = GetTaskQueue()) queue->RunAll();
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

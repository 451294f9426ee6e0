// The form window's answers to activation and to the system's questions:
// an activated form makes its own session the active one (the one the
// user's commands work in), a form losing the activation fires its onBlur
// and closes its select controls' lists, the system's colour change makes
// the cached brushes and the push buttons' colours anew, and an error kept
// for later is raised when message 1125 comes.
#include <string>

#include "data/engine/work_area_context.h"
#include "forms/panel_object.h"
#include "foundation/runtime_error.h"
#include "objects/event_firing.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/form_pending_error.h"
#include "server/form_window.h"

namespace {

struct PendingFormError {
  int number = 0;
  std::string text;
};

PendingFormError &FormPendingError() {
  static PendingFormError pending;
  return pending;
}

// Holds the form while one of its events may release it.
class ActivationHold {
 public:
  explicit ActivationHold(CDefWind &form) : m_form(form) { m_form.AddRef(); }
  ~ActivationHold() { m_form.Release(); }
  ActivationHold(const ActivationHold &) = delete;
  ActivationHold &operator=(const ActivationHold &) = delete;

 private:
  CDefWind &m_form;
};

}  // namespace

void SetPendingFormError(int number, const std::string &text) {
  FormPendingError().number = number;
  FormPendingError().text = text;
}

int PendingFormErrorNumber() { return FormPendingError().number; }

LRESULT CDefWind::OnActivateMessage(WPARAM wParam, LPARAM) {
  const LRESULT answer = Default();
  if (LOWORD(wParam) == WA_INACTIVE) {
    CloseDropDownLists();
    return answer;
  }
  SetActiveSession(m_session);
  if (!m_mdiChild && m_hWnd) ::BringWindowToTop(m_hWnd);
  return answer;
}

LRESULT CDefWind::OnMdiActivateMessage(WPARAM wParam, LPARAM lParam) {
  // The window being activated comes in lParam.
  if (reinterpret_cast<HWND>(lParam) == m_hWnd)
    SetActiveSession(m_session);
  else
    CloseDropDownLists();
  // The child's own handling: the frame's bar follows the active child.
  return OnSystemMDIActivate(wParam, lParam);
}

LRESULT CDefWind::OnNcActivateMessage(WPARAM wParam, LPARAM) {
  CloseDropDownLists();
  if (!wParam && m_runMode) {
    ActivationHold hold(*this);
    FireOnBlur(ScriptObject());
  }
  if (m_hWnd) Default();
  return TRUE;
}

LRESULT CDefWind::OnMouseActivateMessage(WPARAM, LPARAM) {
  // A popup form lets the press activate it as the system would; its
  // controls ask it first and go on to their own default.
  return m_mdiChild ? Default() : 0;
}

LRESULT CDefWind::OnWindowPosChangingMessage(WPARAM, LPARAM) {
  const LRESULT answer = Default();
  CloseDropDownLists();
  return answer;
}

LRESULT CDefWind::OnIconEraseBackgroundMessage(WPARAM, LPARAM) {
  m_ready = m_runMode;
  return Default();
}

LRESULT CDefWind::OnSysColorChangeMessage(WPARAM, LPARAM) {
  FreeBrushAndPenCaches();
  m_aggregate->DeleteBackgroundBitmap();
  // A colour text that names a system colour is read anew.
  for (int32_t i = 0; i < GetControlCount(); ++i) {
    COrvikPanelObject *control = GetControl(i);
    if (!control || control->Kind() != kControlButton) continue;
    const std::string color = control->Color(nullptr, 0);
    control->Color(color.c_str(), 1);
  }
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return 0;
}

LRESULT CDefWind::OnRaisePendingErrorMessage(WPARAM, LPARAM) {
  PendingFormError &pending = FormPendingError();
  if (pending.number == 0) return 0;
  const PendingFormError raised = pending;
  pending = {};
  RaiseErrorText(raised.number, raised.text.c_str());
  return 0;
}

// The form window as its controls' windows see it: their parent, the
// current control, the background brush, the status line, Enter pressed in
// a control and the form's own help.
#include <string>

#include "forms/panel_object.h"
#include "forms/push_button.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_thread.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"
#include "server/form_window.h"

namespace {

constexpr int kFormHelpEvent = 28;
bool controlEnterRunning = false;

class ScopedControlEnterFlag {
 public:
  ScopedControlEnterFlag() { controlEnterRunning = true; }
  ~ScopedControlEnterFlag() { controlEnterRunning = false; }
  ScopedControlEnterFlag(const ScopedControlEnterFlag &) = delete;
  ScopedControlEnterFlag &operator=(const ScopedControlEnterFlag &) = delete;
};

}  // namespace

BOOL CDefWind::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam && ReflectControlNotification(wParam, lParam)) return TRUE;
  // A menu's or a key's command comes without a control window.
  if (lParam == 0 && RunMenuPath(static_cast<int32_t>(LOWORD(wParam)))) return TRUE;
  return CDisplayWindow::OnCommand(wParam, lParam);
}

void CDefWind::SetCurrentControl(HWND window) {
  if (COrvikPanelObject *control = COrvikPanelObject::FromWindow(window); control && FindControlIndex(control) >= 0)
    m_currentControl = control;
}

HBRUSH CDefWind::GetBackgroundBrush() { return GetCachedSolidBrush(BackgroundColor()); }

void CDefWind::ShowStatusLine(const char *text) {
  CWnd *frame = AfxGetMainWnd();
  if (frame && frame->m_hWnd) ::SendMessageA(frame->m_hWnd, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CDefWind::OnControlEnter(COrvikPanelObject &control) {
  if (controlEnterRunning) return;
  ScopedControlEnterFlag running;
  control.HoldControl();
  struct ReleaseEntered {
    COrvikPanelObject &control;
    ~ReleaseEntered() { control.ReleaseHeldControl(); }
  } release{control};
  control.CommitValue();
  // A push button's press fires the form's OnSelection itself.
  if (control.Kind() == kControlButton) {
    static_cast<COrvikButton &>(control).OnClicked();
    return;
  }
  FireOnSelection(ScriptObject(), static_cast<int16_t>(control.WindowId()));
  if (IKoralSchedule *queue = GetTaskQueue()) queue->RunAll();
}

const char *CDefWind::FormHelpFile() { return m_aggregate->HelpFile(nullptr, 0); }

void CDefWind::FormHelp() {
  if (ISupports *face = ScriptObject(); face && HasEventHandler(face, kFormHelpEvent)) {
    FireOnHelp(face);
    return;
  }
  OpenHelpTopic(m_hWnd, m_aggregate->HelpFile(nullptr, 0), m_aggregate->HelpId(nullptr, 0));
}

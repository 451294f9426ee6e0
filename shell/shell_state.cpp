// The shell's run-state record.
#include "shell/shell_state.h"

#include "foundation/frame_window_handles.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_window.h"
#include "shell/command_window.h"

int32_t CShell::SetState(int32_t state) {
  const int32_t previous = m_state;
  if (state == m_state) return previous;
  m_closePending = 0;
  m_savedState = m_state;
  m_state = state;
  // The desktop's windows show again: a Script Pad shrunk around a run
  // grows back, leaving the focus where it is.
  if (state == kNormalDesktop) CCommandWnd::RestoreAfterRun(false);
  return previous;
}

namespace {

// Whether a document window shows in the main frame.
bool ShellShowsDocumentWindow() {
  auto *frame = dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  if (!frame || !frame->m_hWndMDIClient) return true;
  for (HWND child = ::GetWindow(frame->m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::IsWindowVisible(child)) return true;
  return false;
}

}  // namespace

void CShell::UpdateAfterRun(bool reshow) {
  // With no document window left to show, the running program's window
  // menu (its application menu) takes the frame's bar.
  if (reshow && !ShellShowsDocumentWindow()) ActivateWindowMenu();
}

CShell &ShellState() {
  static CShell shell;
  return shell;
}

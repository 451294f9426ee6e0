// The shell's run-state record.
#include "shell/shell_state.h"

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

void CShell::UpdateAfterRun(bool) {
  // The window menus belong to the run-time form windows; until they exist
  // no program has one, and nothing is to be activated.
}

CShell &ShellState() {
  static CShell shell;
  return shell;
}

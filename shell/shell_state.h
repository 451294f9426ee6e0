// The shell's run-state record: the run time tells it when a command or a
// program has finished. After a run it makes sure a window is
// left to the user: with no document window visible, the running program's
// window menu takes over.
#pragma once

#include <cstdint>

// The normal desktop: the main frame shown with its tools.
constexpr int32_t kNormalDesktop = 5;

class CShell {
 public:
  // Returns the state before; asking for the current state changes nothing.
  int32_t SetState(int32_t state);
  int32_t State() const { return m_state; }
  // After a command string, a program or a form's window finished; with
  // `reshow`, when no document window is visible, the running program's
  // window menu (the application menu) is activated on the frame's bar.
  void UpdateAfterRun(bool reshow);

 private:
  int32_t m_state = kNormalDesktop;
  int32_t m_closePending = 0;
  int32_t m_savedState = kNormalDesktop;
};

// The application's record.
CShell &ShellState();

// The console's page pause: the rows the console output window received
// since the last pause are counted, and once they fill the window the
// "more" prompt shows (unless the main window is minimised). The prompt is
// the dialog layer's, installed at start-up; without one, and without an
// output window, output goes on.
#pragma once

class IMorePrompt {
 public:
  // Shows the prompt; it may end the program's run.
  virtual void ShowMorePrompt() = 0;

 protected:
  ~IMorePrompt() = default;
};

// Null: none (the default). Returns the one installed before.
IMorePrompt *SetMorePrompt(IMorePrompt *prompt);

// Counts one console row and pauses when the window is full.
void ConsolePagePause();

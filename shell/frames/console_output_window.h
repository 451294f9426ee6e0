// The display window that receives the run time's console output (the
// Script Pad's results pane, or a test's window), and what a display window
// tells the output layer above it: the console column its cursor moved to and
// each row the console output wraps onto. A server agent never registers a
// window, so its console output stays on standard output.
#pragma once

#include <cstdint>

class CDisplayWindow;

// Null while none is registered.
CDisplayWindow *ConsoleOutputWindow();
void SetConsoleOutputWindow(CDisplayWindow *window);

// What the output layer installs for the display windows.
class IConsoleOutputLayer {
 public:
  // The output layer's current console column becomes this.
  virtual void SetConsoleColumn(int32_t column) = 0;
  // A row of console output was written with the page-pause flag: a layer
  // with a page prompt counts them and pauses when the window is full; one
  // without never pauses.
  virtual void ConsolePagePause() {}

 protected:
  ~IConsoleOutputLayer() = default;
};

// Null (the default) while no output layer listens: the window keeps its
// cursor to itself and never pauses. Returns the one installed before.
IConsoleOutputLayer *SetConsoleOutputLayer(IConsoleOutputLayer *layer);
IConsoleOutputLayer *ConsoleOutputLayer();

// The registered console output window and the output layer that listens to
// display windows.
#include "shell/frames/console_output_window.h"

namespace {

CDisplayWindow *registeredConsoleWindow = nullptr;
IConsoleOutputLayer *installedConsoleLayer = nullptr;

}  // namespace

CDisplayWindow *ConsoleOutputWindow() { return registeredConsoleWindow; }

void SetConsoleOutputWindow(CDisplayWindow *window) { registeredConsoleWindow = window; }

IConsoleOutputLayer *SetConsoleOutputLayer(IConsoleOutputLayer *layer) {
  IConsoleOutputLayer *previous = installedConsoleLayer;
  installedConsoleLayer = layer;
  return previous;
}

IConsoleOutputLayer *ConsoleOutputLayer() { return installedConsoleLayer; }

// The table-window answerer that the window layer installs, and the two calls
// through which the data commands reach it.
#include "data/engine/table_windows.h"

namespace {
ITableWindows *installed = nullptr;
}  // namespace

ITableWindows *SetTableWindows(ITableWindows *windows) {
  ITableWindows *previous = installed;
  installed = windows;
  return previous;
}

bool SendTableWindowsMessage(uint16_t workArea, uint32_t message, uint32_t data) {
  return !installed || installed->Ask(workArea, message, data);
}

void NotifyTableWindows(uint16_t workArea, uint32_t message, uint32_t data) {
  if (installed) installed->Notify(workArea, message, data);
}

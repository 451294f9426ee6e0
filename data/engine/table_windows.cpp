// The table-window answerer that the window layer installs, the two calls
// through which the data commands reach it, and their silence.
#include "data/engine/table_windows.h"

namespace {
ITableWindows *tableWindowsInstalled = nullptr;
int silenced = 0;
}  // namespace

ITableWindows *SetTableWindows(ITableWindows *windows) {
  ITableWindows *previous = tableWindowsInstalled;
  tableWindowsInstalled = windows;
  return previous;
}

bool SendTableWindowsMessage(uint16_t workArea, uint32_t message, uint32_t data) {
  return !tableWindowsInstalled || silenced || tableWindowsInstalled->Ask(workArea, message, data);
}

void NotifyTableWindows(uint16_t workArea, uint32_t message, uint32_t data) {
  if (tableWindowsInstalled && !silenced) tableWindowsInstalled->Notify(workArea, message, data);
}

TableWindowsSilence::TableWindowsSilence() { ++silenced; }
TableWindowsSilence::~TableWindowsSilence() { --silenced; }

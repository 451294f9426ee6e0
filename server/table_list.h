// The table-window list `CTableList`: the windows bound to each work area,
// which the data layer asks before it changes a table (collected answers) and
// tells when it changed one. One list serves the program; the form window
// floor installs it as the data layer's table-window answerer at start-up.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/engine/table_windows.h"
#include "platform/win32/user/user_types.h"

// What the list keeps of a bound window.
class ITableWindow {
 public:
  // The window's handle; null while it has no window, when it is skipped.
  virtual HWND GetTableWindowHandle() = 0;
  // While a queued script task runs, a window may put off the record
  // notices (moved, written, re-read) until the task ends: true when it
  // took this one instead of being told now.
  virtual bool DeferRowNotice(uint32_t) { return false; }

 protected:
  ~ITableWindow() = default;
};

class CTableList final : public ITableWindows {
 public:
  // Null when the window was added, else the existing entry.
  ITableWindow *AddWindow(uint16_t workArea, ITableWindow *window);
  // False when the area or the window is not there.
  bool RemoveWindow(uint16_t workArea, ITableWindow *window);
  void RemoveWindowEverywhere(ITableWindow *window);
  // -1 when a window answered -1, else 0 when one answered 0, else 1 (also
  // when nothing was asked).
  int32_t SendTableWindowsMessage(uint16_t workArea, uint32_t message, LPARAM lParam);
  void NotifyTableWindows(uint16_t workArea, uint32_t message, LPARAM lParam);
  void SetRefreshEnabled(bool enabled) { m_enabled = enabled; }
  // The windows bound to the area, in binding order.
  const std::vector<ITableWindow *> &WindowsOf(uint16_t workArea);

  // ---- ITableWindows: a refusal is any answer but 1 ----
  bool Ask(uint16_t workArea, uint32_t message, uint32_t data) override;
  void Notify(uint16_t workArea, uint32_t message, uint32_t data) override;

 private:
  std::map<uint16_t, std::vector<ITableWindow *>> m_areas;
  bool m_enabled = true;
};

// The program's list.
CTableList &GetTableList();
// True when `start` is the window or one of its descendants.
bool IsWindowOrAncestor(HWND window, HWND start);

// The table-window list.
#include "server/table_list.h"

#include <algorithm>

#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window.h"
#include "script/vm/schedule_koral.h"

namespace {

constexpr uint32_t kRecordMovedNotice = 3025;
constexpr uint32_t kTableClosedNotice = 3031;

// The notices a window may put off while a queued task runs.
bool IsDeferrableRowNotice(uint32_t message) {
  return message == 3025 || message == 3027 || message == 3029 || message == 3035;
}

}  // namespace

CTableList &GetTableList() {
  static CTableList list;
  return list;
}

// A window counts as its own ancestor, and a null start gives false. GetParent answers the owner
// for an owned popup, so the walk continues through owners too.
bool IsWindowOrAncestor(HWND window, HWND start) {
  for (HWND at = start; at; at = GetParent(at))
    if (at == window) return true;
  return false;
}

// Null means the window was added; getting the same window back means it was already listed.
// Windows keep the order they were added in.
ITableWindow *CTableList::AddWindow(uint16_t workArea, ITableWindow *window) {
  std::vector<ITableWindow *> &windows = m_areas[workArea];
  if (std::find(windows.begin(), windows.end(), window) != windows.end()) return window;
  windows.push_back(window);
  return nullptr;
}

bool CTableList::RemoveWindow(uint16_t workArea, ITableWindow *window) {
  auto entry = m_areas.find(workArea);
  if (entry == m_areas.end()) return false;
  auto found = std::find(entry->second.begin(), entry->second.end(), window);
  if (found == entry->second.end()) return false;
  entry->second.erase(found);
  return true;
}

// RemoveWindow erases from an area's list but leaves the area itself in place, even when emptied,
// so this loop over the areas stays valid.
void CTableList::RemoveWindowEverywhere(ITableWindow *window) {
  for (auto &[area, windows] : m_areas) RemoveWindow(area, window);
}

// Asking for an unknown area creates an empty list for it. The reference is to the live list, so
// later additions and removals show through it.
const std::vector<ITableWindow *> &CTableList::WindowsOf(uint16_t workArea) { return m_areas[workArea]; }

// Answers 1 when nobody objects or nobody is asked, 0 when some window refuses, and -1 as soon as
// one answers -1. Answers 1, 0, 1 give 0 after all three are asked; 1, -1 ends there. The window
// added last is asked first.
int32_t CTableList::SendTableWindowsMessage(uint16_t workArea, uint32_t message, LPARAM lParam) {
  auto entry = m_areas.find(workArea);
  if (!m_enabled || entry == m_areas.end()) return 1;
  bool refused = false;
  // A window may leave the list while it answers: the copy is what was asked.
  const std::vector<ITableWindow *> windows = entry->second;
  for (auto at = windows.rbegin(); at != windows.rend(); ++at) {
    HWND handle = (*at)->GetTableWindowHandle();
    if (!handle) continue;
    const LRESULT answer = SendMessageA(handle, message, workArea, lParam);
    if (answer == -1) return -1;
    if (answer == 0) refused = true;
  }
  return refused ? 0 : 1;
}

void CTableList::NotifyTableWindows(uint16_t workArea, uint32_t message, LPARAM lParam) {
  HWND focus = GetFocus();
  auto entry = m_areas.find(workArea);
  if (!m_enabled || entry == m_areas.end()) return;
  const std::vector<ITableWindow *> windows = entry->second;
  for (ITableWindow *window : windows) {
    HWND handle = window->GetTableWindowHandle();
    if (!handle) continue;
    // A window that accepts the deferral gets no message now. It is asked only while a task runs
    // and only for the row notices listed above.
    if (TaskDepth() > 0 && IsDeferrableRowNotice(message) && window->DeferRowNotice(message)) continue;
    // The window that contains the focus handles a record move before this call goes on; the
    // others find it later in their message queue.
    if (message == kRecordMovedNotice && IsWindowOrAncestor(handle, focus))
      SendMessageA(handle, message, workArea, lParam);
    else
      PostMessageA(handle, message, workArea, lParam);
  }
  // Once the closing notice is posted, the area forgets its windows, so later messages for it
  // reach only windows added afterwards.
  if (message == kTableClosedNotice) {
    auto closed = m_areas.find(workArea);
    if (closed != m_areas.end()) closed->second.clear();
  }
}

// Both a refusal (0) and an abort (-1) count as no; an area without windows counts as yes.
bool CTableList::Ask(uint16_t workArea, uint32_t message, uint32_t data) {
  return SendTableWindowsMessage(workArea, message, static_cast<LPARAM>(data)) == 1;
}

void CTableList::Notify(uint16_t workArea, uint32_t message, uint32_t data) {
  NotifyTableWindows(workArea, message, static_cast<LPARAM>(data));
}

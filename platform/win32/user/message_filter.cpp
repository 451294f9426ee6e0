// Matching a message against a GetMessageA/PeekMessageA filter.
#include "platform/win32/user/message_filter.h"

#include "platform/win32/user/window_record.h"

namespace {

// Going through LONG_PTR keeps -1 at the full width of a pointer.
HWND ThreadMessagesOnly() { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)); }

}  // namespace

bool MessageFilter::Matches(HWND hwnd, UINT message) const {
  // This value is no window, so it is tested before IsDescendant could receive it.
  if (window == ThreadMessagesOnly()) {
    if (hwnd) return false;
  } else if (window && hwnd != window && !IsDescendant(window, hwnd)) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  if (first <= last) return message >= first && message <= last;
  // With first 0x200 and last 0x10, 0x300 and 0x05 pass but 0x100 does not.
  return message >= first || message <= last;
}

bool MessageFilter::WindowIsValid() const {
  return !window || window == ThreadMessagesOnly() || IsLiveWindow(window);
}

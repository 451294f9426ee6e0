// The standard controls' clipboard text: CF_TEXT of the process's clipboard
// (platform/win32/user/clipboard.h), put and taken as a whole.
#include "platform/win32/user/controls/clipboard_text.h"

#include <cstring>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/window_thread.h"

// Moves text across the process's clipboard as one NUL-terminated block, opening the clipboard and
// closing it again within the call. A block that SetClipboardData accepts belongs to the clipboard
// from then on, so it is freed here only when refused. If the clipboard cannot be opened, putting
// and emptying do nothing and taking answers nullopt.
void PutClipboardText(std::string text) {
  RequireWindowThread("the clipboard");
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  }
  CloseClipboard();
}

std::optional<std::string> ClipboardText() {
  RequireWindowThread("the clipboard");
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    const char *data = static_cast<const char *>(GlobalLock(block));
    // GlobalSize bounds the scan, so a block without a terminator is not read past its end.
    text = std::string(data, strnlen(data, GlobalSize(block)));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void EmptyClipboardText() {
  RequireWindowThread("the clipboard");
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

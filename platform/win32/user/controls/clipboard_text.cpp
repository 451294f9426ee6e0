// The in-process clipboard text: one value on the window thread.
#include "platform/win32/user/controls/clipboard_text.h"

#include "platform/win32/user/window_thread.h"

namespace {

std::optional<std::string> &Held() {
  static std::optional<std::string> text;
  return text;
}

}  // namespace

void PutClipboardText(std::string text) {
  RequireWindowThread("the clipboard");
  Held() = std::move(text);
}

std::optional<std::string> ClipboardText() {
  RequireWindowThread("the clipboard");
  return Held();
}

void EmptyClipboardText() {
  RequireWindowThread("the clipboard");
  Held().reset();
}

// The password field's window: an entry field whose characters are drawn
// as asterisks, whose window text is the asterisks too, and which copies
// and cuts nothing, so the typed secret stays inside the control.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "forms/entry_field.h"
#include "forms/html_controls.h"
#include "foundation/runtime_settings.h"
#include "foundation/sound_bell.h"
#include "platform/win32/user/messages.h"

namespace {

constexpr WPARAM kPasswordCharCopy = 3;
constexpr WPARAM kPasswordCharCut = 24;

// Each character but the padding shows as an asterisk.
std::string PasswordMask(const std::string &text) {
  std::string masked = text;
  const size_t end = text.find_last_not_of(' ');
  for (size_t i = 0; end != std::string::npos && i <= end; ++i) masked[i] = '*';
  return masked;
}

}  // namespace

LRESULT COrvikPassword::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // The masked text is what gets drawn; the typed one comes back before
      // anything can edit it.
      std::string &text = Edit().m_text;
      std::string typed = std::exchange(text, PasswordMask(text));
      struct PutBack {
        std::string &text;
        std::string &typed;
        ~PutBack() { text.swap(typed); }
      } putBack{text, typed};
      return COrvikEntry::HandleWindowMessage(message, wParam, lParam);
    }
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::string masked = PasswordMask(Edit().m_text);
      const size_t count = std::min(static_cast<size_t>(wParam) - 1, masked.size());
      std::memcpy(reinterpret_cast<char *>(lParam), masked.data(), count);
      reinterpret_cast<char *>(lParam)[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    default: return COrvikEntry::HandleWindowMessage(message, wParam, lParam);
  }
}

bool COrvikPassword::OnChar(WPARAM character) {
  if (character == kPasswordCharCopy || character == kPasswordCharCut) {
    if (GetRuntimeSettings().bell) SoundBell();
    return true;
  }
  return COrvikEntry::OnChar(character);
}

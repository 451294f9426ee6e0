// The prompting controls of dialogs and the message edit's character filter.
#include "controls/message_controls.h"

#include <cstring>

#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/window_helpers.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_text.h"
#include "script/compiler/parser.h"

namespace {

// Shows a control's prompt in the status bar while it has the focus, and filters what is typed
// into a message edit. SubclassDlgItem stores the prompt id and filter bits in the edit; its
// WindowProc then sends focus messages to PromptFocusMessage and characters to OnFilteredChar. The
// other prompting controls share the same focus path.
constexpr int kPromptLength = 255;
constexpr char kFileNameRejects[] = "*|<>?\"";

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ShowControlPrompt(UINT promptId) {
  // An id of 0 leaves the status bar alone, so a control without a prompt does not wipe a text
  // already there.
  if (promptId) RuntimeHost().SetStatusPromptText(LoadResourceText(promptId, kPromptLength), true);
}

void ClearControlPrompt(UINT promptId) {
  if (promptId) RuntimeHost().SetStatusPromptText("", true);
}

// The bits combine, and the first test that fails rejects. The decimal bit turns off the file name
// and alphanumeric tests, but the name and upper-case bits still apply. With 33 (name and upper
// case) an empty edit refuses '7' and takes 'a' as 'A'.
bool FilterEditCharacter(uint32_t filterFlags, bool editEmpty, char &c) {
  const bool letter = CharIsAlpha(c), digit = IsDigitChar(c);
  if ((filterFlags & kFilterDigits) && !digit) return false;
  if (filterFlags & kFilterDecimal) {
    if (!digit && c != GetRuntimeSettings().decimalPoint) return false;
  } else {
    // strchr also finds the string's terminator, so without the test for '\0' that character would
    // count as a reject.
    if ((filterFlags & kFilterFileName) && c != '\0' && std::strchr(kFileNameRejects, c)) return false;
    if ((filterFlags & kFilterNoAlphaNumeric) && (letter || digit)) return false;
    if ((filterFlags & kFilterAlphaNumeric) && !letter && !digit) return false;
  }
  if (filterFlags & kFilterName) {
    if (editEmpty ? !letter : !(letter || digit || c == '_')) return false;
  }
  if ((filterFlags & kFilterUpperCase) && letter) c = CharToUpper(c);
  return true;
}

LRESULT PromptFocusMessage(CWnd &control, UINT promptId, bool promptFirst, UINT message) {
  if (message == WM_SETFOCUS) {
    if (promptFirst) ShowControlPrompt(promptId);
    LRESULT result = control.Default();
    if (!promptFirst) ShowControlPrompt(promptId);
    return result;
  }
  // Every message other than WM_SETFOCUS is handled as a loss of focus, so callers must pass only
  // these two.
  if (promptFirst) ClearControlPrompt(promptId);
  FireBlurAfterKillFocus(control);
  if (!promptFirst) ClearControlPrompt(promptId);
  return 0;
}

BOOL CMsgEdit::SubclassDlgItem(UINT id, CWnd *dialog, UINT prompt, uint32_t filter) {
  // Set before the window is subclassed, so that a message arriving from then on finds the prompt
  // and filter in place.
  promptId = prompt;
  filterFlags = filter;
  if (!CWnd::SubclassDlgItem(id, dialog)) return FALSE;
  if (filter & kFilterName) LimitText(kDefaultMaxNameLength);
  return TRUE;
}

LRESULT CMsgEdit::OnFilteredChar(WPARAM wParam, LPARAM lParam) {
  char c = static_cast<char>(wParam);
  // Backspace arrives as a character too; under the digits filter it would be refused and nothing
  // could be deleted. Ctrl combinations pass for the same reason.
  if (GetKeyState(VK_CONTROL) < 0 || c == '\b') return DefWindowProc(WM_CHAR, wParam, lParam);
  if (!FilterEditCharacter(filterFlags, ::GetWindowTextLengthA(m_hWnd) == 0, c)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return 0;
  }
  // Goes through unsigned char, since a signed char such as 0xE9 would be extended to a huge
  // WPARAM.
  return DefWindowProc(WM_CHAR, static_cast<unsigned char>(c), lParam);
}

LRESULT CMsgEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return PromptFocusMessage(*this, promptId, false, message);
    case WM_CHAR: return OnFilteredChar(wParam, lParam);
    default: return CTEdit::WindowProc(message, wParam, lParam);
  }
}


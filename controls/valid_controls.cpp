// The validating controls: Tab and Enter in a field, the mnemonic guard
// that holds back Alt+letter while a field fails its check, and the click
// guards of edits, buttons, glyph buttons and lists.
#include "controls/valid_controls.h"

#include <cstring>

#include "foundation/locale.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

constexpr int kMnemonicCaptionLength = 63;
// Bit 30 of a key message's lParam is set when the key was already down, which marks auto-repeat.
constexpr LPARAM kKeyRepeatBit = 1 << 30;

std::string CaptionOf(HWND window) {
  char text[kMnemonicCaptionLength + 1] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool IsEditWindow(HWND window) {
  char name[8] = {};
  GetClassNameA(window, name, sizeof name);
  // A longer class name is cut to seven characters, which can never equal "Edit".
  return std::strcmp(name, "Edit") == 0;
}

// The caption without the "&" of the mnemonic, found upper-cased first.
std::string CaptionWithoutMnemonic(const std::string &caption, char upper) {
  const char marks[2][3] = {{'&', upper, 0}, {'&', CharToLower(upper), 0}};
  for (const char *mark : marks) {
    const size_t at = caption.find(mark);
    // Only the ampersand goes: "Sa&ve" with V is not found as "&V" but as "&v" at 2, and gives
    // "Save".
    if (at != std::string::npos) return caption.substr(0, at) + caption.substr(at + 1);
  }
  return caption;
}

// Sends the dialog what a button sends when clicked: its id with notification code 0 and its
// window handle.
void SendCommandOf(HWND dialog, HWND control) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), 0),
               reinterpret_cast<LPARAM>(control));
}

}  // namespace

// Clears the flag only when a check is due, that is when the focus is inside the dialog. With
// false the flag keeps its value.
bool BeginKillFocusValidation(int32_t *failedFlag, HWND dialog) {
  HWND focus = GetFocus();
  if (!focus || !IsChild(dialog, focus)) return false;
  *failedFlag = 0;
  return true;
}

bool FocusIsEdit() {
  HWND focus = GetFocus();
  return focus && IsEditWindow(focus);
}

// Searches the direct children in Z order and returns the first match. The mnemonic must come in
// upper case, such as "&S", because the captions are upper-cased before the comparison. Edits are
// passed over, as their text is input and no caption.
HWND FindMnemonicTarget(HWND dialog, const char *mnemonic) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowEnabled(child) || IsEditWindow(child)) continue;
    std::string caption = CaptionOf(child);
    for (char &c : caption) c = CharToUpper(c);
    if (caption.find(mnemonic) != std::string::npos) return child;
  }
  return nullptr;
}

// Runs the focused field's check without moving the focus: the field is sent WM_KILLFOCUS, and a
// failing check sets the flag before SendMessageA returns. Without a focus, or when the clicked
// control already has it, there is nothing to check.
bool FocusedFieldPassesBeforeClick(HWND control, int32_t *failedFlag) {
  HWND focus = GetFocus();
  if (!focus || focus == control) return true;
  *failedFlag = 0;
  SendMessageA(focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(control), 0);
  return *failedFlag == 0;
}

// ---- CValidEditControl ----

CValidEditControl::~CValidEditControl() { RestoreMnemonicTarget(); }

// True means that the message is finished and *result is its answer; false lets the caller's
// normal processing go on, even where work was done here.
bool CValidEditControl::OnValidMessage(CWnd &edit, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  *result = 0;
  switch (message) {
    case WM_CHAR: return OnTabOrEnter(edit.m_hWnd, static_cast<char>(wParam));
    case WM_GETDLGCODE: {
      // Escape must still reach the dialog, to cancel it.
      const MSG *msg = reinterpret_cast<const MSG *>(lParam);
      // Asking for all keys brings Tab and Enter here as WM_CHAR instead of leaving them to the
      // dialog manager. A query without a message does not claim them.
      const bool escape = !msg || (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE);
      *result = escape ? DLGC_HASSETSEL : DLGC_HASSETSEL | DLGC_WANTALLKEYS;
      return true;
    }
    case WM_SYSCHAR:
      // The guard, then the default processing, which carries the
      // mnemonic out unless it was held back.
      OnSysChar(edit, wParam, lParam);
      return false;
    case kRestoreMnemonicMessage: {
      // Both values are read before the restore, which clears holding_. If an earlier restore has
      // already run, this message sends no command.
      HWND target = mnemonicTarget;
      const bool wasHolding = holding_;
      RestoreMnemonicTarget();
      // An exempt button (Cancel) works by its mnemonic without a check.
      if (wasHolding && target && (target == exempt1 || target == exempt2) && IsWindow(target))
        SendCommandOf(owner, target);
      return true;
    }
    case WM_DESTROY:
      // The edit may go before its restore message arrives; the target's
      // caption, its redrawing and the beep must not stay changed.
      RestoreMnemonicTarget();
      return false;
    default: return false;
  }
}

bool CValidEditControl::OnTabOrEnter(HWND edit, char c) {
  if (c == '\t') {
    // GetKeyState is negative while the key is down, so Shift+Tab passes 1 and goes to the
    // previous control.
    SendMessageA(owner, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
    return true;
  }
  if (c != '\r') return false;
  *failedFlag = 0;
  // The pair runs the check and then returns the edit to its focused state; the real focus never
  // moves. Only a passed check goes on to the OK command.
  SendMessageA(edit, WM_KILLFOCUS, 0, 0);
  SendMessageA(edit, WM_SETFOCUS, 0, 0);
  if (*failedFlag == 0) SendCommandOf(owner, GetDlgItem(owner, IDOK));
  return true;
}

void CValidEditControl::OnSysChar(CWnd &edit, WPARAM wParam, LPARAM lParam) {
  const char c = static_cast<char>(wParam);
  // Every letter is guarded, a to i too: those share their codes with the
  // number-pad keys, but Alt with them is a mnemonic like any other.
  if (CharIsAlpha(c) && !(lParam & kKeyRepeatBit)) {
    const char upper = CharToUpper(c);
    const char mnemonic[3] = {'&', upper, 0};
    if (HWND target = FindMnemonicTarget(owner, mnemonic)) {
      mnemonicTarget = target;
      bool passed = false;
      // An exempt target skips the check, but passed stays false, so its mnemonic is held back as
      // well; the restore message then sends its command directly.
      if (target != exempt1 && target != exempt2) {
        *failedFlag = 0;
        edit.SendMessage(WM_KILLFOCUS, 0, 0);
        passed = *failedFlag == 0;
      }
      // After a pass the caption is untouched, so default processing finds the mnemonic.
      // WM_SETFOCUS undoes the effect of the WM_KILLFOCUS sent for the check.
      if (passed) edit.SendMessage(WM_SETFOCUS, 0, 0);
      else HoldBackMnemonic(edit.m_hWnd, target, upper);
    }
  }
}

void CValidEditControl::HoldBackMnemonic(HWND edit, HWND target, char upper) {
  RestoreMnemonicTarget();
  savedCaption = CaptionOf(target);
  // Redrawing is switched off before the text changes, so the caption without its underline is not
  // seen.
  SendMessageA(target, WM_SETREDRAW, FALSE, 0);
  SetWindowTextA(target, CaptionWithoutMnemonic(savedCaption, upper).c_str());
  SendMessageA(edit, WM_SETFOCUS, 0, 0);
  // Posted and not sent: the caption must stay changed until default processing of the current
  // WM_SYSCHAR has looked for the mnemonic.
  PostMessageA(edit, kRestoreMnemonicMessage, 0, 0);
  // The dialog manager finds no mnemonic now and would beep.
  SystemParametersInfoA(SPI_GETBEEP, 0, &savedBeep, 0);
  SystemParametersInfoA(SPI_SETBEEP, FALSE, nullptr, SPIF_SENDCHANGE);
  holding_ = true;
}

// Reached from the posted message, from WM_DESTROY and from the destructor; holding_ lets only the
// first call after a hold do the work. It is cleared before any message is sent, so a nested call
// returns at once.
void CValidEditControl::RestoreMnemonicTarget() {
  if (!holding_) return;
  holding_ = false;
  if (mnemonicTarget && IsWindow(mnemonicTarget)) {
    SetWindowTextA(mnemonicTarget, savedCaption.c_str());
    SendMessageA(mnemonicTarget, WM_SETREDRAW, TRUE, 0);
  }
  // Outside the window test, because the beep is a system-wide setting and must come back even
  // when the target is gone.
  SystemParametersInfoA(SPI_SETBEEP, savedBeep, nullptr, SPIF_SENDCHANGE);
}

// ---- CMsgValidEdit ----

BOOL CMsgValidEdit::SubclassDlgItem(UINT id, int32_t *failed, CWnd *dialog, HWND exemptFirst, HWND exemptSecond,
                                    UINT prompt, uint32_t filter) {
  // Set before subclassing, since WindowProc uses these members as soon as messages arrive. The
  // flag is shared with the code that checks the fields and must outlive the control.
  failedFlag = failed;
  owner = dialog->m_hWnd;
  exempt1 = exemptFirst;
  exempt2 = exemptSecond;
  return CMsgEdit::SubclassDlgItem(id, dialog, prompt, filter);
}

LRESULT CMsgValidEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnValidMessage(*this, message, wParam, lParam, &result)) return result;
  // A click into an edit without the focus first asks the dialog to move the focus here, which
  // makes the field being left run its check. If that sets the flag, the click is dropped.
  if (message == WM_LBUTTONDOWN && ::GetFocus() != m_hWnd) {
    *failedFlag = 0;
    ::SendMessageA(owner, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWnd), TRUE);
    if (*failedFlag) return 0;
  }
  return CMsgEdit::WindowProc(message, wParam, lParam);
}

// ---- CMsgValidButton ----

BOOL CMsgValidButton::SubclassDlgItem(UINT id, CWnd *dialog, UINT prompt, int32_t *failed) {
  failedFlag = failed;
  return CMsgButton::SubclassDlgItem(id, dialog, prompt);
}

LRESULT CMsgValidButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A dropped press never reaches the button, so it neither looks pushed nor takes the focus.
  if (message == WM_LBUTTONDOWN && !FocusedFieldPassesBeforeClick(m_hWnd, failedFlag)) return 0;
  return CMsgButton::WindowProc(message, wParam, lParam);
}

// ---- CMsgValidGButton ----

BOOL CMsgValidGButton::SubclassDlgItem(UINT id, CWnd *dialog, UINT prompt, int32_t *failed, HWND partnerWindow,
                                       bool isExempt) {
  failedFlag = failed;
  partner = partnerWindow;
  owner = dialog->m_hWnd;
  exempt = isExempt;
  return CMsgGButton::SubclassDlgItem(id, dialog, prompt);
}

LRESULT CMsgValidGButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The special handling applies only while an edit has the focus. The button then imitates a
  // press without taking the focus, so that the edit can be checked on release.
  if ((message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) || !FocusIsEdit())
    return CMsgGButton::WindowProc(message, wParam, lParam);
  if (message == WM_LBUTTONDOWN) {
    SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    SendMessage(BM_SETSTATE, TRUE, 0);
    ::SetCapture(m_hWnd);
  } else {
    OnButtonUp(lParam);
  }
  return 0;
}

// Released inside, the button sends its command once the check has passed; released outside, it
// sends none and takes the focus if the check passes.
void CMsgValidGButton::OnButtonUp(LPARAM lParam) {
  SendMessage(BM_SETSTATE, FALSE, 0);
  ::ReleaseCapture();
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // With the mouse captured the release may lie left of or above the button, so the coordinates
  // must be read as signed: 0xFFFB is -5.
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HWND focus = ::GetFocus();
  if (PtInRect(&client, at)) {
    // An exempt button, or one whose partner has the focus, sends its command without a check.
    if (!exempt && focus != partner) {
      *failedFlag = 0;
      if (focus) ::SendMessageA(focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
      if (*failedFlag) return;
    }
    SendCommandOf(owner, m_hWnd);
    return;
  }
  *failedFlag = 0;
  if (focus) ::SendMessageA(focus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
  if (*failedFlag == 0) ::SetFocus(m_hWnd);
  else SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
}

// ---- CValidListBox ----

BOOL CValidListBox::SubclassDlgItem(UINT id, CWnd *dialog, int32_t *failed) {
  failedFlag = failed;
  owner = dialog->m_hWnd;
  return CWnd::SubclassDlgItem(id, dialog);
}

LRESULT CValidListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The check comes before the list sees the press, so a failing field leaves the list's selection
  // as it was.
  if (message == WM_LBUTTONDOWN && !FocusedFieldPassesBeforeClick(m_hWnd, failedFlag)) return 0;
  return CTListBox::WindowProc(message, wParam, lParam);
}

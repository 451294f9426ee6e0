// The dialog manager: keyboard navigation inside a dialog. Tab and Shift+Tab
// run over the visible, enabled WS_TABSTOP controls in creation order;
// arrows run round a WS_GROUP run (checking automatic radio buttons as they
// are reached); Enter presses the default button, Esc Cancel; a mnemonic
// (Alt+letter, or the letter alone when the focused control takes no
// characters) goes to the first visible, enabled control whose caption marks
// it, a static's to the next control. The controls of a child dialog made as
// a control (DS_CONTROL) count as the dialog's own, after the controls above
// them. A control that asks for a key through
// WM_GETDLGCODE gets it instead.
#include <cctype>

#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

bool Reachable(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

// A child dialog made as a control (DS_CONTROL, such as a caller's part of
// a common dialog): its controls take their turn among the dialog's own.
bool IsControlDialog(HWND window) { return IsDialogWindow(window) && (StyleOf(window) & DS_CONTROL); }

void CollectControls(HWND parent, std::vector<HWND> &controls) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsControlDialog(child)) {
      if (IsWindowVisible(child)) CollectControls(child, controls);
      continue;
    }
    controls.push_back(child);
  }
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  CollectControls(dialog, controls);
  return controls;
}

// The control that is or holds `window` (a combo box's edit, say): a child
// of the dialog or of a control dialog inside it.
HWND ControlOf(HWND dialog, HWND window) {
  while (window) {
    HWND parent = GetParent(window);
    if (parent == dialog || (IsControlDialog(parent) && IsChild(dialog, parent))) return window;
    window = parent;
  }
  return window;
}

LRESULT DialogCode(HWND window, const MSG *msg) {
  return window ? SendMessageA(window, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(HWND window) {
  return (DialogCode(window, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Command(HWND dialog, int id, HWND control) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Gives the control a mnemonic reached.
void ActivateMnemonic(HWND dialog, HWND control) {
  LRESULT code = DialogCode(control, nullptr);
  if (code & DLGC_STATIC) {
    for (HWND next = GetWindow(control, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT))
      if (Reachable(next) && !(DialogCode(next, nullptr) & DLGC_STATIC)) {
        SetDialogFocus(dialog, next);
        return;
      }
    return;
  }
  if (code & DLGC_BUTTON) {
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(control);
    SendMessageA(control, BM_CLICK, 0, 0);
    return;
  }
  SetDialogFocus(dialog, control);
}

bool Mnemonic(HWND dialog, char letter) {
  letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (HWND control : Controls(dialog)) {
    if (!Reachable(control)) continue;
    LRESULT code = DialogCode(control, nullptr);
    if ((code & DLGC_STATIC) && (StyleOf(control) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
    if (MnemonicOf(WindowTextOf(control)) == letter) {
      ActivateMnemonic(dialog, control);
      return true;
    }
  }
  return false;
}

bool OnKeyDown(HWND dialog, HWND focus, const MSG *msg, LRESULT code) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg->wParam) {
    case VK_TAB: {
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      if (HWND next = GetNextDlgTabItem(dialog, focus, shift)) SetDialogFocus(dialog, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
      bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
      HWND next = GetNextDlgGroupItem(dialog, focus, back);
      if (!next || next == focus) return true;
      LRESULT nextCode = DialogCode(next, nullptr);
      if (nextCode & DLGC_HASSETSEL)
        SetDialogFocus(dialog, next);
      else
        SetFocus(next);
      if ((nextCode & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(next, BM_CLICK, 0, 0);
      return true;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return false;
      if (focus && (code & DLGC_DEFPUSHBUTTON)) {
        if (IsWindowEnabled(focus)) Command(dialog, GetDlgCtrlID(focus), focus);
        return true;
      }
      PressDefaultButton(dialog);
      return true;
    }
    case VK_ESCAPE: {
      if (code & DLGC_WANTALLKEYS) return false;
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) Command(dialog, IDCANCEL, cancel);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// ---- GetNextDlgTabItem ----
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = Controls(hDlg);
  int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  HWND from = ControlOf(hDlg, hCtl);
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (controls[static_cast<size_t>(i)] == from) start = i;
  if (start < 0) start = bPrevious ? 0 : n - 1;
  for (int step = 1; step <= n; ++step) {
    int i = ((bPrevious ? start - step : start + step) % n + n) % n;
    HWND c = controls[static_cast<size_t>(i)];
    if (Reachable(c) && (StyleOf(c) & WS_TABSTOP)) return c;
  }
  return from;
}

// ---- GetNextDlgGroupItem ----
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = Controls(hDlg);
  HWND from = ControlOf(hDlg, hCtl);
  int n = static_cast<int>(controls.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (controls[static_cast<size_t>(i)] == from) at = i;
  if (at < 0) return nullptr;
  int first = at, last = at;
  while (first > 0 && !(StyleOf(controls[static_cast<size_t>(first)]) & WS_GROUP)) --first;
  while (last + 1 < n && !(StyleOf(controls[static_cast<size_t>(last + 1)]) & WS_GROUP)) ++last;
  int size = last - first + 1;
  for (int step = 1; step <= size; ++step) {
    int offset = ((at - first + (bPrevious ? -step : step)) % size + size) % size;
    HWND c = controls[static_cast<size_t>(first + offset)];
    if (Reachable(c)) return c;
  }
  return from;
}

// ---- IsDialogMessageA ----
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !IsWindow(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus && focus != hDlg && !IsChild(hDlg, focus)) focus = nullptr;
  bool key = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_CHAR || lpMsg->message == WM_SYSCHAR;
  LRESULT code = key && lpMsg->hwnd != hDlg ? DialogCode(lpMsg->hwnd, lpMsg) : 0;
  bool handled = false;
  switch (lpMsg->message) {
    case WM_KEYDOWN: handled = OnKeyDown(hDlg, ControlOf(hDlg, focus), lpMsg, code); break;
    case WM_CHAR: {
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      char c = static_cast<char>(lpMsg->wParam);
      if (c == '\t' || c == '\r' || c == 27) {
        handled = true;
        break;
      }
      if (!Mnemonic(hDlg, c)) MessageBeep(0);
      handled = true;
      break;
    }
    case WM_SYSCHAR:
      // A control that asks for every key sees Alt+letter first: its default
      // processing carries the mnemonic out, so it may hold one back (a field
      // that fails its check keeps the focus).
      if (code & DLGC_WANTMESSAGE) break;
      handled = Mnemonic(hDlg, static_cast<char>(lpMsg->wParam));
      break;
    default: break;
  }
  if (!handled) {
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
  }
  return TRUE;
}

bool CarryOutDialogMnemonic(HWND control, char letter) {
  HWND dialog = GetParent(control);
  while (dialog && IsControlDialog(dialog)) dialog = GetParent(dialog);
  return dialog && IsDialogWindow(dialog) && Mnemonic(dialog, letter);
}

void NoteDialogFocus(HWND control, HWND newFocus) {
  HWND dialog = GetParent(control);
  DialogState *state = dialog ? DialogStateOf(dialog) : nullptr;
  if (!state) return;
  HWND target = newFocus && GetParent(newFocus) == dialog && IsPushButton(newFocus) ? newFocus : nullptr;
  HWND defButton = state->defId ? GetDlgItem(dialog, state->defId) : nullptr;
  if (!target && defButton && !IsPushButton(defButton)) defButton = nullptr;
  HWND wanted = target ? target : defButton;
  for (HWND child : Controls(dialog)) {
    LRESULT code = DialogCode(child, nullptr);
    if ((code & DLGC_DEFPUSHBUTTON) && child != wanted) SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (wanted && (DialogCode(wanted, nullptr) & DLGC_UNDEFPUSHBUTTON))
    SendMessageA(wanted, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void PressDefaultButton(HWND dialog) {
  LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  int id = HIWORD(answer) == DC_HASDEFID ? LOWORD(answer) : IDOK;
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  Command(dialog, id, button);
}

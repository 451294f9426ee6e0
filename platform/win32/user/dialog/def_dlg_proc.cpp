// The dialog class's procedure: the dialog procedure is asked first; what it
// leaves gets the default dialog behaviour (background and colours, Close as
// Cancel, the default button id, moving the focus on request, keeping the
// focus across deactivation). Also the dialog item helpers.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/dialog/dialog_state.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Messages whose answer is the dialog procedure's return value itself
// rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
  // The colour messages have consecutive numbers, so one range covers them. Their answer is a
  // brush handle, which the procedure returns directly.
  return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
         message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_INITDIALOG;
}

// IsChild accepts deeper descendants too, so a control nested inside another one counts. Null
// means the focus is elsewhere or on the dialog itself.
HWND FocusedChild(HWND dialog) {
  HWND focus = GetFocus();
  return focus && IsChild(dialog, focus) ? focus : nullptr;
}

LRESULT DefaultDialogMessage(HWND dialog, DialogState &state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Sent, not worked out here, so the dialog procedure gets its chance to choose the brush. If
      // it declines, the message comes back to the colour cases below.
      LRESULT brush = SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog));
      RECT client;
      GetClientRect(dialog, &client);
      FillRect(dc, &client, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultControlColor(message, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button makes Close do nothing. A dialog without one still gets the
      // IDCANCEL command, with a null control handle. The command is posted, so it runs after this
      // message has returned.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // The id is in the low word and DC_HASDEFID in the high one; a plain 0 means there is no
    // default button.
    case DM_GETDEFID: return state.defId ? MAKELONG(state.defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      state.defId = static_cast<WORD>(wParam);
      NoteDialogFocus(FocusedChild(dialog) ? FocusedChild(dialog) : dialog, FocusedChild(dialog));
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // The low word of lParam tells how to read wParam: nonzero makes it the handle of the
      // control to focus, zero makes it a direction, where nonzero means the previous tab stop.
      HWND to = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                               : GetNextDlgTabItem(dialog, FocusedChild(dialog), wParam != 0);
      if (to) SetDialogFocus(dialog, to);
      return 0;
    }
    case WM_ACTIVATE:
      // Zero is WA_INACTIVE: remember the focused child. On activation it gets the focus back only
      // if it still exists and no other child has the focus already.
      if (LOWORD(wParam) == 0) {
        if (HWND focus = FocusedChild(dialog)) state.savedFocus = focus;
      } else if (state.savedFocus && IsWindow(state.savedFocus) && !FocusedChild(dialog)) {
        SetFocus(state.savedFocus);
      }
      return 0;
    case WM_SETFOCUS:
      // The dialog does not keep the focus for itself: it passes it to the remembered control or,
      // failing that, to the first tab stop.
      if (state.savedFocus && IsWindow(state.savedFocus))
        SetFocus(state.savedFocus);
      else if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
        SetDialogFocus(dialog, first);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_SETFONT: return 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

}  // namespace

bool IsDialogWindow(HWND hwnd) {
  // The class must reserve the dialog's extra bytes before the state slot is read, since another
  // window may have no such slot or use it for something else.
  if (!IsWindow(hwnd) || static_cast<int>(GetClassLongPtrA(hwnd, GCL_CBWNDEXTRA)) < DLGWINDOWEXTRA) return false;
  return GetWindowLongPtrA(hwnd, kDialogStateSlot) != 0;
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcA(hwnd, message, wParam, lParam);
}

// ---- DefDlgProcA ----
// The state is made at WM_NCCREATE and freed at WM_NCDESTROY, so a class of
// the program's own with DLGWINDOWEXTRA slots whose procedure ends in here
// makes dialogs too.
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE && static_cast<int>(GetClassLongPtrA(hDlg, GCL_CBWNDEXTRA)) >= DLGWINDOWEXTRA)
    SetWindowLongPtrA(hDlg, kDialogStateSlot, reinterpret_cast<LONG_PTR>(new DialogState));
  // Null before WM_NCCREATE and after WM_NCDESTROY; such messages get the plain window default.
  auto *state = reinterpret_cast<DialogState *>(GetWindowLongPtrA(hDlg, kDialogStateSlot));
  if (!state) return DefWindowProcA(hDlg, Msg, wParam, lParam);
  if (Msg == WM_NCDESTROY) {
    // The slot is emptied before the delete, so a message arriving later takes the path without a
    // state instead of reaching freed memory.
    SetWindowLongPtrA(hDlg, kDialogStateSlot, 0);
    // The font belongs to the state and dies with it.
    if (state->font) DeleteObject(state->font);
    delete state;
    return DefWindowProcA(hDlg, Msg, wParam, lParam);
  }
  if (auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC))) {
    // Cleared before each call, so a procedure that returns TRUE without setting a result answers
    // 0 and not a leftover from an earlier message.
    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = procedure(hDlg, Msg, wParam, lParam);
    // The procedure may have destroyed the dialog, and `state` with it, so nothing below may run
    // then.
    if (!IsWindow(hDlg)) return 0;
    if (handled) return AnswersDirectly(Msg) ? handled : GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
    // FALSE from WM_INITDIALOG is an answer in itself and must not turn into the TRUE given below
    // when there is no dialog procedure.
    if (Msg == WM_INITDIALOG) return 0;
  }
  if (Msg == WM_INITDIALOG) return TRUE;
  return DefaultDialogMessage(hDlg, *state, Msg, wParam, lParam);
}

// ---- SendDlgItemMessageA ----
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = Item(hDlg, nIDDlgItem);
  // A missing item answers 0, which the caller cannot tell from a message that returned 0.
  return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

// ---- SetDlgItemTextA ----
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  HWND item = Item(hDlg, nIDDlgItem);
  return item ? SetWindowTextA(item, lpString) : FALSE;
}

// ---- GetDlgItemTextA ----
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
  HWND item = Item(hDlg, nIDDlgItem);
  if (!item) {
    // Leaves an empty string, so the caller never reads an unset buffer when the item is missing.
    if (lpString && cchMax > 0) lpString[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

// ---- SetDlgItemInt ----
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The longest text, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  if (bSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(uValue));
  else
    std::snprintf(text, sizeof text, "%u", uValue);
  return SetDlgItemTextA(hDlg, nIDDlgItem, text);
}

// ---- GetDlgItemInt ----
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
  // Set first, so each early return below reports failure. This flag is what tells a real 0 from
  // an error.
  if (lpTranslated) *lpTranslated = FALSE;
  HWND item = Item(hDlg, nIDDlgItem);
  if (!item) return 0;
  std::string text = WindowTextOf(item);
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return 0;
  text = text.substr(first, last - first + 1);
  // Stricter than strtoll, which would also take a plus sign or leading tabs. The minus sign is
  // let through only for signed reads.
  if (text.find_first_not_of(bSigned ? "-0123456789" : "0123456789") != std::string::npos) return 0;
  // A minus is valid only in first place: "-5" passes, "5-3" does not.
  if (text.find('-', 1) != std::string::npos) return 0;
  errno = 0;
  char *end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // errno catches numbers beyond 64 bits. A lone "-" converts nothing, so `end` stays on the minus
  // sign and the text is refused.
  if (errno || *end) return 0;
  // Reading into 64 bits lets both ranges be tested after the conversion: "4294967295" passes
  // unsigned but fails signed.
  if (bSigned ? (value < INT_MIN || value > INT_MAX) : (value < 0 || value > UINT_MAX)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  // A signed -1 goes back as 0xFFFFFFFF; the caller casts it to int.
  return static_cast<UINT>(value);
}

// ---- CheckDlgButton ----
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = Item(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

// ---- IsDlgButtonChecked ----
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = Item(hDlg, nIDButton);
  // A missing button answers 0, the same as BST_UNCHECKED.
  return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

// ---- CheckRadioButton ----
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  // Goes by id, not by window order, and skips ids with no control. If nIDCheckButton lies outside
  // the range, the whole group ends up unchecked.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (HWND item = Item(hDlg, id)) SendMessageA(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// Alt and a letter on a form: the button whose caption marks that letter
// (an ampersand before it) is pressed, searching from the control after the
// current one round the list; a text that marks it hands the key to the
// control after it. The key reaches the form as the menu key of its system
// command, or as the letter no menu item took.
#include <cctype>
#include <cstdint>
#include <string>

#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/key_codes.h"
#include "server/form_window.h"

namespace {

constexpr int32_t kMnemonicTextKind = 12;

std::string MnemonicUpper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string MnemonicWindowText(HWND window) {
  char text[512] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// What a click on the button would tell the form.
void SendMnemonicClick(HWND form, HWND window, bool post) {
  const WPARAM command = MAKEWPARAM(::GetDlgCtrlID(window), BN_CLICKED);
  if (post)
    ::PostMessageA(form, WM_COMMAND, command, reinterpret_cast<LPARAM>(window));
  else
    ::SendMessageA(form, WM_COMMAND, command, reinterpret_cast<LPARAM>(window));
}

}  // namespace

bool CDefWind::MnemonicMayTake(COrvikPanelObject &control) {
  return control.Aggregate().Enabled(0, 0) && control.CanLeaveForControl();
}

bool CDefWind::MnemonicKey(char key) {
  const int32_t count = GetControlCount();
  const int32_t current = m_currentControl ? FindControlIndex(m_currentControl) : -1;
  if (current < 0 || count == 0) return false;
  const std::string search = std::string("&") + static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  for (int32_t step = 1; step <= count; ++step) {
    const int32_t index = (current + step) % count;
    COrvikPanelObject *control = GetControl(index);
    if (!control) continue;
    HWND window = control->Window();
    if (window && (::SendMessageA(window, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
      if (MnemonicUpper(MnemonicWindowText(window)).find(search) == std::string::npos) continue;
      if (!MnemonicMayTake(*control)) return true;
      ::SendMessageA(window, BM_SETSTATE, 1, 0);
      ::SendMessageA(window, BM_SETSTATE, 0, 0);
      if (control->Kind() == kControlCheckBox) {
        const bool checked = ::SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
        ::SendMessageA(window, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
        ::SetFocus(window);
      } else if (control->Kind() == kControlRadio) {
        ::SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
        ::SetFocus(window);
      }
      SendMnemonicClick(m_hWnd, window, true);
      return true;
    }
    const int32_t kind = control->Kind();
    if (kind != kControlHtml && kind != kMnemonicTextKind) continue;
    if (MnemonicUpper(control->WindowCaption()).find(search) == std::string::npos) continue;
    // The text names the control after it, which takes the key.
    if (index + 1 >= count) return true;
    COrvikPanelObject *next = GetControl(index + 1);
    HWND nextWindow = next ? next->Window() : nullptr;
    if (!next || !nextWindow || !MnemonicMayTake(*next)) return true;
    if (next->Kind() == kControlCheckBox) {
      const bool checked = ::SendMessageA(nextWindow, BM_GETCHECK, 0, 0) == BST_CHECKED;
      ::SendMessageA(nextWindow, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
      ::SetFocus(nextWindow);
      SendMnemonicClick(m_hWnd, nextWindow, false);
    } else if (next->Kind() == kControlRadio) {
      ::SendMessageA(nextWindow, BM_SETCHECK, BST_CHECKED, 0);
      ::SetFocus(nextWindow);
      SendMnemonicClick(m_hWnd, nextWindow, false);
    } else {
      ::SetFocus(nextWindow);
    }
    return true;
  }
  return false;
}

bool CDefWind::MnemonicOrCommandKey(char key) {
  if (MnemonicKey(key)) return true;
  // No control took the letter: a window command may stand for it.
  return RunAccelerator(static_cast<uint16_t>(KeyValueFromCode(static_cast<unsigned char>(key)) | kKeyShift)) != 0;
}

LRESULT CDefWind::OnMenuCharMessage(WPARAM wParam, LPARAM) {
  if (MnemonicOrCommandKey(static_cast<char>(LOWORD(wParam)))) return MAKELRESULT(0, MNC_CLOSE);
  return Default();
}

LRESULT CDefWind::OnSysCommandMessage(WPARAM wParam, LPARAM lParam) {
  CloseDropDownLists();
  const UINT command = static_cast<UINT>(wParam & 0xFFF0);
  m_ready = command == SC_MINIMIZE ? false : m_runMode;
  // Alt and a letter on a form without a menu bar names a control, not a
  // menu item.
  if (command == SC_KEYMENU && lParam != 0 && lParam != ' ' && !::GetMenu(m_hWnd) &&
      MnemonicOrCommandKey(static_cast<char>(lParam)))
    return 0;
  return Default();
}

// The spin edits: the non-client buttons with their press, auto-repeat and
// drawing, and the value stepping of the ranged edit.
#include "controls/spin_edit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "controls/spin_box.h"
#include "foundation/number_text.h"
#include "foundation/runtime_settings.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Puts a pair of spin buttons into the non-client area of an edit and turns presses on them into
// steps. OnNcCalcSize cuts the buttons' rectangle from the window's right side, the hit test
// reports it as HTVSCROLL, and the non-client mouse messages that follow drive the press, its
// timers and its drawing. Each step goes through Step: CSpinEdit sends its parent a scroll
// message, while CSpinBoxEdit rewrites its own number within its bounds. The button rectangle is
// kept in window coordinates, so mouse positions are handled as screen points and made relative to
// the window.
constexpr int kSpinTextLength = 30;
// An eighth is exact in binary, so the step itself carries no rounding error.
constexpr float kDecimalStep = 0.125f;
constexpr uint16_t kSpinEditPressBits = kSpinPointerOutside | kSpinUpperPressed | kSpinLowerPressed;

POINT ScreenPointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Keeps the low 16 bits of each coordinate, which ScreenPointOf sign-extends again: -5 survives
// the trip, as on a monitor left of the primary one.
LPARAM PointParam(POINT at) { return MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)); }

// Text beyond 30 characters is cut off; an empty edit gives an empty string.
std::string SpinEditText(HWND edit) {
  char text[kSpinTextLength + 1] = {};
  GetWindowTextA(edit, text, sizeof text);
  return text;
}

}  // namespace

std::string SpinDecimalText(double value) { return FormatNumber(value, 6, 3); }

// Turns the configured decimal point into the '.' that strtod reads in the C locale, so with a
// comma "1,25" gives 1.25. Parsing stops at the first character that does not fit, and empty text
// gives 0. The pointer must not be null.
double SpinDecimalValue(const char *text) {
  std::string number = text;
  std::replace(number.begin(), number.end(), GetRuntimeSettings().decimalPoint, '.');
  return std::strtod(number.c_str(), nullptr);
}

// ---- CSpinEdit ----

void CSpinEdit::EnableSpin(bool show) {
  // The flag is kept even without a window; OnNcCalcSize reads it once there is one.
  showSpin = show ? 1 : 0;
  if (!m_hWnd) return;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  // Shrinking the window by one pixel and restoring it makes the system send WM_NCCALCSIZE, which
  // lays the buttons out anew or removes them. The first change is not redrawn, to avoid a
  // flicker.
  const int width = window.right - window.left, height = window.bottom - window.top;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width - 1, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Leaves the stepping to the parent, identified by this window's handle in lParam.
void CSpinEdit::Step(bool down) {
  ::SendMessageA(::GetParent(m_hWnd), WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, reinterpret_cast<LPARAM>(m_hWnd));
}

void CSpinEdit::OnNcCalcSize(RECT &proposed) {
  if (!showSpin) {
    // An empty rectangle switches off both the hit test and the drawing of the buttons.
    buttons = RECT{};
    return;
  }
  // The buttons take a square of the window's height, at most half its
  // width.
  const LONG h = proposed.bottom - proposed.top;
  // For a window 100 wide and 20 high at left 100, right is max(180, 150) = 180. The buttons then
  // span columns 79 to 100 of the window, overlapping the remaining edit by one column. At a width
  // of 30 the half-width limit wins instead.
  const LONG right = std::max(proposed.right - h, proposed.left + (proposed.right - proposed.left) / 2);
  buttons = RECT{right - proposed.left - 1, 0, proposed.right - proposed.left, h};
  proposed.right = right;
}

bool CSpinEdit::IsOverButtons(POINT screen) const {
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  const POINT at{screen.x - window.left, screen.y - window.top};
  return PtInRect(&buttons, at);
}

RECT CSpinEdit::ButtonHalf(bool lower) const {
  // Here the halves do not overlap: at a height of 21, rows 0 to 9 are the upper button's and 10
  // to 20 the lower's. OnButtonDown divides them the same way.
  const LONG mid = buttons.top + (buttons.bottom - buttons.top) / 2;
  return lower ? RECT{buttons.left, mid, buttons.right, buttons.bottom} : RECT{buttons.left, buttons.top, buttons.right, mid};
}

void CSpinEdit::RedrawButtons() {
  if (IsRectEmpty(&buttons)) return;
  // The buttons lie outside the client area, which an ordinary client device context could not
  // reach.
  HDC dc = ::GetWindowDC(m_hWnd);
  DrawSpinButtons(dc, buttons, state, (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_BORDER) != 0);
  ::ReleaseDC(m_hWnd, dc);
}

void CSpinEdit::OnButtonDown(POINT screen) {
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  const bool lower = screen.y - window.top - buttons.top >= (buttons.bottom - buttons.top) / 2;
  state = static_cast<uint16_t>((state & ~kSpinEditPressBits) | (lower ? kSpinLowerPressed : kSpinUpperPressed));
  RedrawButtons();
  ::SetCapture(m_hWnd);
  ::SetTimer(m_hWnd, kSpinDelayTimer, kSpinDelay, nullptr);
  tracking = true;
  // The press is handled here without default processing, so the edit has to take the focus
  // itself. Press state, capture and timer are already set, since the focus change and the step
  // run other handlers.
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  Step(lower);
}

void CSpinEdit::OnButtonMove(POINT screen) {
  if (!(state & (kSpinUpperPressed | kSpinLowerPressed))) return;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  const RECT half = ButtonHalf((state & kSpinLowerPressed) != 0);
  const POINT at{screen.x - window.left, screen.y - window.top};
  const uint16_t moved =
      PtInRect(&half, at) ? state & ~kSpinPointerOutside : state | kSpinPointerOutside;
  // Redraws only when the pointer crosses the edge of the pressed half.
  if (moved == state) return;
  state = moved;
  RedrawButtons();
}

void CSpinEdit::StopPress() {
  ::KillTimer(m_hWnd, kSpinDelayTimer);
  ::KillTimer(m_hWnd, kSpinRepeatTimer);
  // Makes WM_TIMER ignore a tick that was queued before the timers were killed.
  tracking = false;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CSpinEdit::OnButtonUp(POINT) {
  StopPress();
  const bool wasInside = (state & (kSpinUpperPressed | kSpinLowerPressed)) && !(state & kSpinPointerOutside);
  // Cleared before the redraw, which draws from these bits and would otherwise show the button
  // still pressed.
  state &= ~kSpinEditPressBits;
  if (wasInside) RedrawButtons();
}

LRESULT CSpinEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE: {
      // With wParam set, lParam points to a larger structure whose first rectangle is the proposed
      // window; otherwise it is the rectangle itself.
      RECT *proposed = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : reinterpret_cast<RECT *>(lParam);
      OnNcCalcSize(*proposed);
      // Runs after the buttons are cut off, so the default handling takes the edit's border from
      // the narrowed rectangle.
      return DefWindowProc(message, wParam, lParam);
    }
    // HTVSCROLL makes clicks on the buttons arrive as non-client messages with that code in
    // wParam.
    case WM_NCHITTEST: return IsOverButtons(ScreenPointOf(lParam)) ? HTVSCROLL : HTCLIENT;
    case WM_NCLBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
      if (wParam != HTVSCROLL) break;
      OnButtonDown(ScreenPointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // During a press the capture turns mouse messages into client ones. They are converted to
      // screen coordinates and sent again as the non-client messages handled below.
      if (!(state & (kSpinUpperPressed | kSpinLowerPressed))) break;
      POINT at = ScreenPointOf(lParam);
      ::ClientToScreen(m_hWnd, &at);
      return SendMessage(message == WM_MOUSEMOVE ? WM_NCMOUSEMOVE : WM_NCLBUTTONUP, HTVSCROLL, PointParam(at));
    }
    case WM_NCMOUSEMOVE:
      if (!(state & (kSpinUpperPressed | kSpinLowerPressed))) break;
      OnButtonMove(ScreenPointOf(lParam));
      return 0;
    case WM_NCLBUTTONUP:
      if (!(state & (kSpinUpperPressed | kSpinLowerPressed))) break;
      OnButtonUp(ScreenPointOf(lParam));
      return 0;
    case WM_TIMER:
      if (tracking && (wParam == kSpinDelayTimer || wParam == kSpinRepeatTimer)) {
        if (wParam == kSpinDelayTimer) {
          ::KillTimer(m_hWnd, kSpinDelayTimer);
          ::SetTimer(m_hWnd, kSpinRepeatTimer, kSpinRepeat, nullptr);
        }
        // Holding the button with the pointer off it keeps the timer running but does not step.
        if (!(state & kSpinPointerOutside)) Step((state & kSpinLowerPressed) != 0);
      }
      break;
    case WM_CANCELMODE:
      state &= ~kSpinEditPressBits;
      StopPress();
      break;
    case WM_ENABLE:
      state = wParam ? state & ~kSpinDisabled : state | kSpinDisabled;
      ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
      break;
    case WM_SHOWWINDOW: state = wParam ? state & ~kSpinHidden : state | kSpinHidden; break;
    case WM_NCPAINT: {
      const LRESULT result = DefWindowProc(message, wParam, lParam);
      RedrawButtons();
      return result;
    }
    case WM_PAINT: {
      // A wParam of 1 asks for the entire frame. The buttons are drawn once more after the text,
      // so they end up on top.
      SendMessage(WM_NCPAINT, 1, 0);
      const LRESULT result = DefWindowProc(message, wParam, lParam);
      RedrawButtons();
      return result;
    }
    case kGetSpinShown: return wParam == kSpinSwitch ? showSpin : 0;
    case kSetSpinShown:
      // Changes only the flag; the layout follows at the next WM_NCCALCSIZE, whereas EnableSpin
      // forces one.
      if (wParam == kSpinSwitch) showSpin = static_cast<int32_t>(lParam);
      return 0;
    case WM_DESTROY: StopPress(); break;
    default: break;
  }
  return CTEdit::WindowProc(message, wParam, lParam);
}

// ---- CSpinBoxEdit ----

BOOL CSpinBoxEdit::SubclassIntegerDlgItem(UINT id, CWnd *dialog, int32_t low, int32_t high, int32_t initial,
                                          UINT prompt) {
  // On failure nothing has been changed.
  if (!CWnd::SubclassDlgItem(id, dialog)) return FALSE;
  SetWindowText(std::to_string(initial).c_str());
  minimum.integer = low;
  maximum.integer = high;
  promptId = prompt;
  // Selects which member of minimum, maximum and step is read by Step, so it must match the ones
  // set here.
  decimal = false;
  step.integer = 1;
  // Until this is set, Step does nothing and WM_CHAR lets every character through.
  active = true;
  EnableSpin(true);
  return TRUE;
}

BOOL CSpinBoxEdit::SubclassDecimalDlgItem(UINT id, CWnd *dialog, float low, float high, float initial, UINT prompt) {
  if (!CWnd::SubclassDlgItem(id, dialog)) return FALSE;
  SetWindowText(SpinDecimalText(initial).c_str());
  minimum.decimal = low;
  maximum.decimal = high;
  promptId = prompt;
  decimal = true;
  step.decimal = kDecimalStep;
  active = true;
  EnableSpin(true);
  return TRUE;
}

void CSpinBoxEdit::Step(bool down) {
  if (!active) return;
  const std::string text = SpinEditText(m_hWnd);
  std::string stepped;
  if (decimal) {
    const double v = SpinDecimalValue(text.c_str());
    if (!down && v + step.decimal <= maximum.decimal) stepped = SpinDecimalText(v + step.decimal);
    if (down && v - step.decimal >= minimum.decimal) stepped = SpinDecimalText(v - step.decimal);
  } else {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (!down && v + step.integer <= maximum.integer) stepped = std::to_string(v + step.integer);
    if (down && v - step.integer >= minimum.integer) stepped = std::to_string(v - step.integer);
  }
  // Still empty means the step was refused; the text and the modify flag stay as they are.
  if (stepped.empty()) return;
  SetWindowText(stepped.c_str());
  // Setting the text clears the edit's modify flag, so it is raised afterwards to make a step
  // count as a user's change.
  SetModify(TRUE);
}

LRESULT CSpinBoxEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR: {
      const char c = static_cast<char>(wParam);
      // With Ctrl held, characters pass so that shortcuts such as copy still reach the edit.
      // Otherwise an active field takes digits, backspace and, if decimal, the configured decimal
      // point.
      const bool taken = GetKeyState(VK_CONTROL) < 0 || !active || (c >= '0' && c <= '9') || c == '\b' ||
                         (decimal && c == GetRuntimeSettings().decimalPoint);
      if (!taken) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
      }
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        Step(wParam == VK_DOWN);
        // Swallowed, so the arrow keys step the value instead of moving the caret.
        return 0;
      }
      break;
    case WM_SETFOCUS:
    // The helper's result is the answer; from here the message does not go on to
    // CSpinEdit::WindowProc.
    case WM_KILLFOCUS: return PromptFocusMessage(*this, promptId, false, message);
    default: break;
  }
  return CSpinEdit::WindowProc(message, wParam, lParam);
}

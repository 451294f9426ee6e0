// What reaches a control's window: the border it draws around itself, the
// focus with its status text and onFocus event, keys (Enter as Tab, the Tab
// walk, Esc, help, the Key event) and the mouse events in form units, each
// after the window's own procedure has had the message.
#include <cstdlib>
#include <string>

#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/pane.h"
#include "forms/panel_object.h"
#include "foundation/html_writer.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/conversions.h"
#include "script/vm/schedule_koral.h"

namespace {

constexpr UINT kMessageHelp = 0x0053;
constexpr WPARAM kKeyDeleteAsCharacter = 127;
constexpr int kEventOnHelp = 28;
constexpr int kEventOnFocus = 2;

// The last position OnMouseMove reported, in window pixels.
POINT lastMouseMovePoint{0, 0};
bool focusEventRunning = false;
bool enterKeyOrdinary = false;

class ScopedFocusEventFlag {
 public:
  ScopedFocusEventFlag() { focusEventRunning = true; }
  ~ScopedFocusEventFlag() { focusEventRunning = false; }
  ScopedFocusEventFlag(const ScopedFocusEventFlag &) = delete;
  ScopedFocusEventFlag &operator=(const ScopedFocusEventFlag &) = delete;
};

bool ShiftIsDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Enter moves on like Tab in every control but a push button, unless the
// run time treats it as an ordinary key.
WPARAM EnterAsTab(const COrvikPanelObject &control, WPARAM key) {
  if (key == VK_RETURN && !enterKeyOrdinary && control.Kind() != kControlButton) return VK_TAB;
  return key;
}

void FireControlMouseEvent(COrvikPanelObject &control, UINT message, WPARAM keys, LPARAM position) {
  ISupports *face = control.ScriptFace();
  IControlContainer *container = control.Container();
  if (!face || !container) return;
  const int x = static_cast<int16_t>(LOWORD(position));
  const int y = static_cast<int16_t>(HIWORD(position));
  using Fire = TaskResult (*)(ISupports *, int16_t, long double, long double);
  Fire fire = nullptr;
  int event = 0;
  switch (message) {
    case WM_LBUTTONDBLCLK: fire = &FireOnLeftDblClick, event = 4; break;
    case WM_LBUTTONDOWN: fire = &FireOnLeftMouseDown, event = 5; break;
    case WM_LBUTTONUP: fire = &FireOnLeftMouseUp, event = 6; break;
    case WM_MBUTTONDBLCLK: fire = &FireOnMiddleDblClick, event = 9; break;
    case WM_MBUTTONDOWN: fire = &FireOnMiddleMouseDown, event = 10; break;
    case WM_MBUTTONUP: fire = &FireOnMiddleMouseUp, event = 11; break;
    case WM_RBUTTONDBLCLK: fire = &FireOnRightDblClick, event = 12; break;
    case WM_RBUTTONDOWN: fire = &FireOnRightMouseDown, event = 13; break;
    case WM_RBUTTONUP: fire = &FireOnRightMouseUp, event = 14; break;
    case WM_MOUSEMOVE:
      // A move to the point last reported is no move for the script.
      if (x == lastMouseMovePoint.x && y == lastMouseMovePoint.y) return;
      lastMouseMovePoint = POINT{x, y};
      fire = &FireOnMouseMove, event = 15;
      break;
    default: return;
  }
  if (!HasEventHandler(face, event)) return;
  fire(face, static_cast<int16_t>(keys), container->PixelsToUnitsX(x), container->PixelsToUnitsY(y));
}

bool IsMouseEventMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return true;
    default: return false;
  }
}

}  // namespace

void SetControlEnterKeyOrdinary(bool on) { enterKeyOrdinary = on; }
void ResetControlMousePosition() { lastMouseMovePoint = POINT{0, 0}; }

LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  COrvikPanelObject *control = COrvikPanelObject::FromWindow(hwnd);
  if (!control) return 0;
  if (message == WM_NCDESTROY) {
    // The entry goes before anything else: the handle may be reused.
    WNDPROC previous = control->PreviousProcedure();
    control->WindowDestroyed();
    return previous ? CallWindowProcA(previous, hwnd, message, wParam, lParam) : 0;
  }
  // The control stays alive while script code runs inside the message.
  control->AddRef();
  struct ReleaseOnExit {
    COrvikPanelObject *control;
    ~ReleaseOnExit() { control->Release(); }
  } release{control};
  return control->HandleWindowMessage(message, wParam, lParam);
}

LRESULT COrvikPanelObject::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = [&] {
    return m_previousProcedure ? CallWindowProcA(m_previousProcedure, m_hwnd, message, wParam, lParam) : 0;
  };
  const int32_t borderStyle = m_aggregate->BorderStyle(0, 0);
  RECT insets{};
  switch (message) {
    case WM_SETFOCUS: {
      IControlWindowHost *host = WindowHost();
      if (!m_container || !m_container->GetFormServices()) return 0;
      ShowStatusText();
      if (host) host->SetCurrentControl(m_hwnd);
      const LRESULT result = previous();
      FireGotFocus();
      return result;
    }
    case kMessageHelp: ShowHelp(); return 0;
    case WM_NCCALCSIZE:
      if (!ControlBorderInsets(borderStyle, insets)) return previous();
      {
        RECT &client = *reinterpret_cast<RECT *>(lParam);
        client.left += insets.left, client.top += insets.top;
        client.right -= insets.right, client.bottom -= insets.bottom;
        if (client.right < client.left) client.right = client.left;
        if (client.bottom < client.top) client.bottom = client.top;
      }
      return 0;
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(m_hwnd);
      RECT window{};
      GetWindowRect(m_hwnd, &window);
      const RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
      IControlWindowHost *host = WindowHost();
      const bool drawn = DrawBorderStyle(dc, whole, borderStyle, GetSysColor(COLOR_BTNSHADOW),
                                         host ? host->GetBackgroundBrush() : nullptr, kBorderModeWindow);
      ReleaseDC(m_hwnd, dc);
      return drawn ? 0 : previous();
    }
    case WM_KEYDOWN: return OnKeyDown(wParam) ? 0 : previous();
    case WM_CHAR: return OnChar(wParam) ? 0 : previous();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const LRESULT result = CanLeaveForControl() ? previous() : 0;
      if (m_hwnd) FireControlMouseEvent(*this, message, wParam, lParam);
      return result;
    }
    default: break;
  }
  const LRESULT result = previous();
  if (IsMouseEventMessage(message) && m_hwnd) FireControlMouseEvent(*this, message, wParam, lParam);
  return result;
}

bool COrvikPanelObject::OnKeyDown(WPARAM key) {
  key = EnterAsTab(*this, key);
  IControlWindowHost *host = WindowHost();
  switch (key) {
    case VK_DELETE: {
      WPARAM character = key;
      return !FireKey(character);
    }
    case VK_RETURN:
      if (host) host->OnControlEnter(*this);
      return false;
    case VK_ESCAPE:
      if (host) host->CloseOnEscape();
      return false;
    case VK_F1: ShowHelp(); return true;
    case VK_TAB: TabToNextControl(ShiftIsDown()); return true;
    default: return false;
  }
}

bool COrvikPanelObject::OnChar(WPARAM character) {
  character = EnterAsTab(*this, character);
  if (character == VK_TAB) return false;
  return !FireKey(character);
}

bool COrvikPanelObject::FireKey(WPARAM &character) {
  ISupports *face = ScriptFace();
  if (!face || !HasEventHandler(face, 27)) return true;
  const WPARAM sent = character == VK_DELETE ? kKeyDeleteAsCharacter : character;
  TaskResult result = ::FireKey(face, static_cast<int16_t>(sent), 0, ShiftIsDown() ? 1 : 0,
                                (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0);
  if (!result) return true;
  const CVar &value = **result;
  if (value.tag == TAG_LOGICAL) return ValueToLogical(value) != 0;
  if (value.tag == TAG_INT || value.tag == TAG_FLOAT) {
    const WPARAM replaced = static_cast<WPARAM>(ValueToInt32(value) & 0xFF);
    character = replaced == kKeyDeleteAsCharacter ? VK_DELETE : replaced;
  }
  return true;
}

void COrvikPanelObject::TabToNextControl(bool backwards) {
  // Round the form's tab order, through its panes, back to this control;
  // the bound stops a walk that a broken list would keep going.
  constexpr int32_t kTabWalkLimit = 32767;
  COrvikPanelObject *candidate = this;
  for (int32_t step = 0; step < kTabWalkLimit; ++step) {
    candidate = StepTabOrder(*candidate, backwards);
    if (!candidate || candidate == this) return;
    if (candidate->CanTakeFocus() && candidate->TakeTabFocus()) return;
  }
}

bool COrvikPanelObject::CanLeaveForControl() {
  IControlWindowHost *host = WindowHost();
  COrvikPanelObject *current = host ? host->GetCurrentControl() : nullptr;
  if (!current || current == this) return true;
  if (!current->ValidateOnLeave()) return false;
  return CanEnter();
}

void COrvikPanelObject::ShowHelp() {
  IControlWindowHost *host = WindowHost();
  std::string file = m_aggregate->HelpFile(nullptr, 0);
  if (file.empty() && host) file = host->FormHelpFile();
  const std::string id = m_aggregate->HelpID(nullptr, 0);
  ISupports *form = m_container ? m_container->GetTopObject() : nullptr;
  if (ScriptFace() && HasEventHandler(ScriptFace(), kEventOnHelp)) {
    FireOnHelp(ScriptFace());
  } else if (form && HasEventHandler(form, kEventOnHelp)) {
    FireOnHelp(form);
  } else if (!file.empty() && !id.empty()) {
    if (id[0] == '#')
      WinHelpA(m_hwnd, file.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(std::strtoul(id.c_str() + 1, nullptr, 10)));
    else
      WinHelpA(m_hwnd, file.c_str(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(id.c_str()));
  } else if (host) {
    host->FormHelp();
  }
}

void COrvikPanelObject::ShowStatusText() {
  IControlWindowHost *host = WindowHost();
  if (host) host->ShowStatusLine(m_statusText.empty() ? host->FormStatusText() : m_statusText.c_str());
}

void COrvikPanelObject::FireGotFocus() {
  ISupports *face = ScriptFace();
  if (!face || focusEventRunning || GetHtmlWriter().IsServingRequest() || InSendMessage()) return;
  if (!HasEventHandler(face, kEventOnFocus)) return;
  ScopedFocusEventFlag running;
  FireOnFocus(face);
  if (IKoralSchedule *queue = GetTaskQueue()) queue->RunAll();
}

bool COrvikPanelObject::SetControlCursor() {
  if (m_cursor) {
    ::SetCursor(m_cursor);
    return true;
  }
  if (m_kind != kControlImage) return false;
  ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

// What reaches a control's window, while the control is held on the
// program's stack of windows handling a message: the border it draws
// around itself, the focus with its status text and onFocus event, keys
// (Enter as Tab, the Tab walk through panes, Esc, help, the Key event) and
// the mouse events in form units, each after the window's own procedure has
// had the message.
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/radio_button.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/window_lock_manager.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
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

// The control's entry on the program's stack of windows handling a
// message, for the span of one message; a control without a script object
// is not entered and only held.
class ScopedDispatchingControl {
 public:
  explicit ScopedDispatchingControl(COrvikPanelObject &control) : m_control(control) {
    IControlContainer *container = control.Container();
    m_entry = DispatchingObject{&control, control.ScriptFace(), container ? container->GetTopObject() : nullptr};
    m_pushed = TrackDispatchingWindow(m_entry, true);
    if (!m_pushed) m_control.AddRef();
  }
  ~ScopedDispatchingControl() {
    if (m_pushed)
      TrackDispatchingWindow(m_entry, false);
    else
      m_control.Release();
  }
  ScopedDispatchingControl(const ScopedDispatchingControl &) = delete;
  ScopedDispatchingControl &operator=(const ScopedDispatchingControl &) = delete;

 private:
  COrvikPanelObject &m_control;
  DispatchingObject m_entry;
  bool m_pushed = false;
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

// The container a pane (a control that answers 129) holds its controls
// in; null for any other control.
IControlContainer *PaneContainerOf(COrvikPanelObject &control) {
  return GetInterfaceAs<IControlContainer>(&control, IID_IControlContainer);
}

// The form at the top of the control's containers.
IControlContainer *FormContainerOf(COrvikPanelObject &control) {
  IControlContainer *container = control.Container();
  while (COrvikPanelObject *owner = container->GetOwningControl()) container = owner->Container();
  return container;
}

// The last control of the container, in the last pane's controls as deep
// as panes go.
COrvikPanelObject *LastInTabOrder(IControlContainer &container) {
  COrvikPanelObject *last = container.GetControl(container.GetControlCount() - 1);
  while (last) {
    IControlContainer *pane = PaneContainerOf(*last);
    COrvikPanelObject *inner = pane ? pane->GetControl(pane->GetControlCount() - 1) : nullptr;
    if (!inner) break;
    last = inner;
  }
  return last;
}

// The tab order runs through the controls of panes: forwards a pane is
// followed by its first control and its last control by what follows the
// pane; backwards a control is preceded by the last control of a pane
// before it, and a pane's first control by the pane. Null past the form's
// ends.
COrvikPanelObject *NextInTabOrder(COrvikPanelObject *control, bool backwards) {
  if (!backwards) {
    if (IControlContainer *pane = PaneContainerOf(*control))
      if (COrvikPanelObject *first = pane->GetControl(0)) return first;
  }
  for (;;) {
    IControlContainer *container = control->Container();
    if (!container) return nullptr;
    const int32_t index = container->FindControlIndex(control);
    if (index < 0) return nullptr;
    if (backwards) {
      if (index > 0) {
        COrvikPanelObject *previous = container->GetControl(index - 1);
        IControlContainer *pane = previous ? PaneContainerOf(*previous) : nullptr;
        return pane && pane->GetControlCount() > 0 ? LastInTabOrder(*pane) : previous;
      }
      return container->GetOwningControl();
    }
    if (COrvikPanelObject *next = container->GetControl(index + 1)) return next;
    control = container->GetOwningControl();
    if (!control) return nullptr;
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
  // The window is on the program's stack of windows handling a message
  // while the control sees it: the script cannot end the control, its
  // script object or its form from one of its own handlers. A control
  // without a script object is held alive all the same.
  ScopedDispatchingControl dispatching(*control);
  return control->HandleWindowMessage(message, wParam, lParam);
}

LRESULT COrvikPanelObject::CallPreviousProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_previousProcedure && m_hwnd ? CallWindowProcA(m_previousProcedure, m_hwnd, message, wParam, lParam) : 0;
}

void COrvikPanelObject::FireMouseEvent(UINT message, WPARAM keys, LPARAM position) {
  if (m_hwnd) FireControlMouseEvent(*this, message, keys, position);
}

LRESULT COrvikPanelObject::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = [&] { return CallPreviousProcedure(message, wParam, lParam); };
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
      const bool drawn =
          DrawBorderStyle(dc, whole, borderStyle, GetSysColor(COLOR_BTNSHADOW), BackgroundBrush(), kBorderModeWindow);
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
  // The script sees the character in the table character set of the
  // locale, and its answer comes back from that set.
  const auto native = static_cast<unsigned char>(LocaleAnsiToNative(static_cast<char>(sent & 0xFF)));
  TaskResult result = ::FireKey(face, static_cast<int16_t>(native), 0, ShiftIsDown() ? 1 : 0,
                                (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0);
  if (!result) return true;
  const CVar &value = **result;
  if (value.tag == TAG_LOGICAL) return ValueToLogical(value) != 0;
  if (value.tag == TAG_INT || value.tag == TAG_FLOAT) {
    const auto replaced =
        static_cast<unsigned char>(LocaleNativeToAnsi(static_cast<char>(ValueToInt32(value) & 0xFF)));
    character = replaced == kKeyDeleteAsCharacter ? VK_DELETE : replaced;
  }
  return true;
}

void COrvikPanelObject::TabToNextControl(bool backwards) {
  if (!m_container) return;
  // Every control is visited once at most, also in a tree whose lists
  // changed under the walk.
  std::unordered_set<COrvikPanelObject *> visited{this};
  COrvikPanelObject *candidate = this;
  for (;;) {
    candidate = NextInTabOrder(candidate, backwards);
    // At an end of the form's order the walk starts again at the other.
    if (!candidate) candidate = backwards ? LastInTabOrder(*FormContainerOf(*this)) : FormContainerOf(*this)->GetControl(0);
    if (!candidate || !visited.insert(candidate).second) return;
    if (candidate->CanTakeFocus() && candidate->TakeTabFocus()) return;
  }
}

bool COrvikPanelObject::CanLeaveForControl() {
  IControlWindowHost *host = WindowHost();
  COrvikPanelObject *current = host ? host->GetCurrentControl() : nullptr;
  if (!current || current == this) return true;
  if (auto *radio = dynamic_cast<COrvikRadioButton *>(current)) radio->WriteSelectionBeforeLeaving();
  // An open list of the current select closes before the click goes on.
  if (current->Kind() == kControlSelect && current->Window()) SendMessageA(current->Window(), CB_SHOWDROPDOWN, FALSE, 0);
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

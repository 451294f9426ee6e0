// A control's window: made when its form has a window, subclassed so that
// the control sees its messages first, listed in the program's handle map
// while it lives, kept in the container's order among its siblings and
// remade in place when a property needs a new window.
#include <set>
#include <string>
#include <unordered_map>

#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/html_writer.h"
#include "foundation/runtime_error.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "script/compiler/variable_area.h"
#include "script/vm/application_queue.h"
#include "script/vm/call_frames.h"

namespace {

// Raised for a missing owner window or class name, for too few free resources and for a creation
// that failed.
constexpr int kErrorControlWindowMissing = 292;
// At exactly 10 percent a window is still tried; at 9 it is not.
constexpr int kLeastFreeResourcesPercent = 10;

// The entries are plain pointers that hold no reference. An entry must therefore go before its
// control ends and before the system can give the handle to another window.
std::unordered_map<HWND, COrvikPanelObject *> &ControlWindowMap() {
  static std::unordered_map<HWND, COrvikPanelObject *> map;
  return map;
}

// The form window's ready bit, put back however the remaking ends.
class ScopedControlReadyBit {
 public:
  // The earlier state is kept rather than assumed to be on: when the bit was already off, the
  // destructor leaves it off. Without a host nothing is touched.
  explicit ScopedControlReadyBit(IControlWindowHost *host) : m_host(host), m_before(host && host->SetReadyBit(false)) {}
  ~ScopedControlReadyBit() {
    if (m_host) m_host->SetReadyBit(m_before);
  }
  ScopedControlReadyBit(const ScopedControlReadyBit &) = delete;
  ScopedControlReadyBit &operator=(const ScopedControlReadyBit &) = delete;

 private:
  IControlWindowHost *m_host;
  bool m_before;
};

}  // namespace

// The name alone is the key: a later call with the same name but another style, procedure or
// cursor keeps the first registration.
const char *RegisterControlWindowClass(const char *name, UINT style, WNDPROC procedure, LPCSTR cursor) {
  static std::set<std::string> registered;
  if (registered.insert(name).second) {
    WNDCLASSA windowClass{};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hCursor = LoadCursorA(nullptr, cursor);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
  }
  return name;
}

// For a window that is already going, so nothing is destroyed or unsubclassed here. The entry goes
// first, because the handle is its key.
void COrvikPanelObject::WindowDestroyed() {
  ControlWindowMap().erase(m_hwnd);
  m_hwnd = nullptr;
}

COrvikPanelObject *COrvikPanelObject::FromWindow(HWND hwnd) {
  auto &map = ControlWindowMap();
  const auto found = map.find(hwnd);
  return found == map.end() ? nullptr : found->second;
}

// The control may be released by its own handler, so a reference is held over the call. The
// local's destructor gives it back however the handler is left.
bool ReflectControlNotification(WPARAM wParam, LPARAM lParam) {
  COrvikPanelObject *control = COrvikPanelObject::FromWindow(reinterpret_cast<HWND>(lParam));
  if (!control) return false;
  control->AddRef();
  struct ReleaseNotified {
    COrvikPanelObject *control;
    ~ReleaseNotified() { control->Release(); }
  } release{control};
  control->OnNotification(HIWORD(wParam));
  return true;
}

IControlWindowHost *COrvikPanelObject::WindowHost() { return m_container ? m_container->GetWindowHost() : nullptr; }

HBRUSH COrvikPanelObject::BackgroundBrush() {
  IControlWindowHost *host = WindowHost();
  if (!host) return nullptr;
  // A host implies a container, so the container needs no test of its own here. Its own brush
  // comes before the form's.
  if (HBRUSH own = m_container->GetBackgroundBrush()) return own;
  return host->GetBackgroundBrush();
}

// Does nothing when there is already a window or no form, so it can be called again freely. The
// handle is stored only after a successful creation, so an error leaves the control without a
// window.
void COrvikPanelObject::CreateControlWindow() {
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  if (!form || m_hwnd) return;
  if (GetHtmlWriter().IsServingRequest() && !form->EchoesServedControls()) return;
  IControlWindowHost *host = WindowHost();
  HWND owner = host ? host->GetOwnerWnd() : nullptr;
  const char *className = WindowClassName();
  if (!owner || !className) RaiseError(kErrorControlWindowMissing);
  const bool show = ShouldShow();
  DWORD style = m_style | WS_CHILD;
  if (show) style |= WS_VISIBLE;
  if (m_aggregate->Border(0, 0)) style |= WS_BORDER;
  HWND hwnd = nullptr;
  if (GetFreeSystemResourcesPercent(0) >= kLeastFreeResourcesPercent) {
    RECT rect = m_rect;
    // The control's rectangle ignores scrolling, the window's place does not: left 50 on a form
    // scrolled by 20 gives a window at 30. Only the local copy is shifted.
    OffsetRect(&rect, -m_container->GetScrollX(), -m_container->GetScrollY());
    hwnd = MakeControlWindow(style, rect, owner);
  }
  if (!hwnd) RaiseError(kErrorControlWindowMissing);
  // The handle has to be stored before the subclassing and the ordering below, which both work on
  // the member and return at once while it is null.
  m_hwnd = hwnd;
  SubclassWindow();
  // The border is measured again now that the control sees the question.
  if (RECT insets{}; ControlBorderInsets(m_aggregate->BorderStyle(0, 0), insets))
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (show) ShowWindow(hwnd, SW_SHOWNA);
  EnableWindow(hwnd, HasFlag(kControlEnabled));
  PlaceInZOrder();
}

HWND COrvikPanelObject::MakeControlWindow(DWORD style, const RECT &rect, HWND owner) {
  const std::string caption = WindowCaption();
  // For a child window the menu argument carries the child's identifier.
  return CreateWindowExA(m_exStyle, WindowClassName(), caption.c_str(), style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, owner,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(m_windowId)), nullptr, nullptr);
}

// The control is cut loose before the window is destroyed: with the procedure put back and the
// handle cleared, code that runs during the destruction does not take the control for one with a
// live window.
void COrvikPanelObject::DestroyControlWindow() {
  if (!m_hwnd) return;
  HWND hwnd = m_hwnd;
  UnsubclassWindow();
  m_hwnd = nullptr;
  // Keys and messages the program's queue still holds for the window would
  // reach whatever window gets the handle next.
  if (IApplicationQueue *queue = ApplicationQueue()) queue->RemoveWindowMessages(hwnd);
  DestroyWindow(hwnd);
}

void COrvikPanelObject::SubclassWindow() {
  if (!m_hwnd) return;
  // Entered before the procedure is changed, so the first message through the new procedure
  // already finds its control.
  ControlWindowMap()[m_hwnd] = this;
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hwnd, GWLP_WNDPROC));
  // Storing our own procedure as the previous one would make it call itself without end.
  if (current == &ControlWindowProc) return;
  m_previousProcedure = current;
  SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc));
}

// The old window is let go while the member still names it; it is not destroyed. A null handle
// merely detaches the control.
void COrvikPanelObject::AdoptWindow(HWND hwnd) {
  if (m_hwnd == hwnd) return;
  UnsubclassWindow();
  m_hwnd = hwnd;
  SubclassWindow();
}

void COrvikPanelObject::UnsubclassWindow() {
  if (!m_hwnd) return;
  ControlWindowMap().erase(m_hwnd);
  // Put back only while ours is the procedure in place. If another subclass was laid over it,
  // writing the old procedure would cut that one out as well.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hwnd, GWLP_WNDPROC)) == &ControlWindowProc && m_previousProcedure)
    SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProcedure));
}

// New controls at the end of the list have no follower and go on top, so A, B, C made in turn lie
// as C, B, A from the top. When B is remade it goes right below C, which restores that order.
void COrvikPanelObject::PlaceInZOrder() {
  if (!m_hwnd || !m_container) return;
  const int32_t index = m_container->FindControlIndex(this);
  COrvikPanelObject *next = index >= 0 ? m_container->GetControl(index + 1) : nullptr;
  constexpr UINT kOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // The window order follows the list: each window lies right after the
  // one of the control that follows it in the list.
  if (next && next->m_hwnd)
    SetWindowPos(m_hwnd, next->m_hwnd, 0, 0, 0, 0, kOrderOnly);
  else
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, kOrderOnly);
}

// The reverse of the shift made on creation: screen to owner coordinates, then the scroll added,
// so a window at 30 scrolled by 20 gives 50. Without a window or owner the stored rectangle is
// answered. The argument may be the stored rectangle itself.
void COrvikPanelObject::SyncRectFromWindow(RECT &out) {
  out = m_rect;
  IControlWindowHost *host = WindowHost();
  HWND owner = host ? host->GetOwnerWnd() : nullptr;
  if (!m_hwnd || !owner) return;
  RECT window{};
  GetWindowRect(m_hwnd, &window);
  MapWindowPoints(nullptr, owner, reinterpret_cast<POINT *>(&window), 2);
  OffsetRect(&window, m_container->GetScrollX(), m_container->GetScrollY());
  out = window;
}

void COrvikPanelObject::MoveWindowToRect() {
  if (!m_hwnd || !m_container) return;
  MoveWindow(m_hwnd, m_rect.left - m_container->GetScrollX(), m_rect.top - m_container->GetScrollY(),
             m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, TRUE);
}

void COrvikPanelObject::RecreateWindow() {
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  if (!form || !m_hwnd || !IsIdleWith(WithCell())) return;
  // Taken from the window while it exists, because it may have been moved since the rectangle was
  // stored.
  SyncRectFromWindow(m_rect);
  HWND focus = GetFocus();
  // Asked before the destruction, which takes the focus away. A focused child inside the window
  // counts too; afterwards the focus goes to the control's new window itself.
  const bool hadFocus = focus && (focus == m_hwnd || IsChild(m_hwnd, focus));
  DestroyControlWindow();
  {
    // Covers the refocusing as well as the creation, and puts the bit back when the creation
    // raises an error.
    ScopedControlReadyBit notReady(WindowHost());
    CreateControlWindow();
    if (hadFocus && m_hwnd) SetFocus(m_hwnd);
  }
}

void COrvikPanelObject::RefreshPlacement() {
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  // Without a form window the remaking returns at once, so a control that has no window yet gets
  // none. In the other cases a missing window is made.
  if (m_hwnd || (form && !form->HasFormWindow())) {
    RecreateWindow();
    if (m_hwnd) InvalidateRect(m_hwnd, nullptr, TRUE);
  } else {
    CreateControlWindow();
  }
  BecomeMostRecent();
}

void COrvikPanelObject::PaintWindow() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_hwnd, &paint);
  IControlContainer *c = m_container;
  // The paint info is given the address of a local rectangle, so it is cleared again before this
  // method returns. Without a container a cell counts as 1 by 1.
  SetPaintInfo(&paint.rcPaint, c ? c->GetCharWidth() : 1, c ? c->GetRowHeight() : 1);
  Paint(dc, 0);
  ClearPaintInfo();
  EndPaint(m_hwnd, &paint);
}

// The tab stop is read from the control's stored style, not from the window. A window inside a
// hidden parent counts as not visible.
bool COrvikPanelObject::CanTakeFocus() {
  return IsOnCurrentPage() && m_kind != kControlLine && m_hwnd && IsWindowVisible(m_hwnd) &&
         (m_style & kControlStyleTabStop) != 0 && IsWindowEnabled(m_hwnd);
}

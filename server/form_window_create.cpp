// The form window's own window: its creation when the form opens (an MDI
// child of the main frame, else a popup styled from the window options),
// the control windows' z order, and the windows every form still has when
// the application shuts down.
#include <algorithm>
#include <string>

#include "forms/control_font.h"
#include "forms/panel_object.h"
#include "foundation/frame_window_handles.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kErrorFormWindowCreation = 292;
constexpr UINT kIdDefaultFormTitle = 31712;
// A window in the normal state is made this far off its place and moved
// there once its frame is known, so it never shows at a wrong size.
constexpr int kCreationOffset = 2000;
constexpr DWORD kDialogFrameExtra = 0x80;

CMDIFrameWnd *FormMdiFrame() {
  return dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
}

}  // namespace

DWORD ApplyWindowOptionStyles(DWORD style, uint16_t options) {
  auto follow = [&style](bool on, DWORD bits) { style = on ? style | bits : style & ~bits; };
  follow(options & kFormOptionMaximize, WS_MAXIMIZEBOX);
  follow(options & kFormOptionMinimize, WS_MINIMIZEBOX);
  follow(options & kFormOptionSizeable, WS_THICKFRAME);
  follow(options & kFormOptionSysMenu, WS_SYSMENU);
  follow(options & (kFormOptionMoveable | kFormOptionSysMenu | kFormOptionMaximize | kFormOptionMinimize), WS_CAPTION);
  return style;
}

std::string CDefWind::FormTitle() const {
  return m_title.empty() ? LoadResourceText(kIdDefaultFormTitle, 255) : m_title;
}

RECT CDefWind::AdjustRectForFrame(const RECT &client) const {
  RECT window{}, inner{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &inner);
  // The window's own measure counts its scroll bars and a wrapped menu bar,
  // but a window made smaller than its frame has its client area cut to
  // nothing and shows less than the frame: the frame its styles give is
  // the least it can be.
  RECT least{0, 0, 0, 0};
  ::AdjustWindowRectEx(&least, static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)), ::GetMenu(m_hWnd) != nullptr,
                       static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)));
  RECT adjusted = client;
  adjusted.right += std::max((window.right - window.left) - inner.right, least.right - least.left);
  adjusted.bottom += std::max((window.bottom - window.top) - inner.bottom, least.bottom - least.top);
  return adjusted;
}

bool CDefWind::CreateFormWindow(bool modal, UINT id, void *parameter) {
  DWORD exStyle = m_exStyle;
  if (m_runMode && m_aggregate->ContextHelp(0, 0)) exStyle |= WS_EX_CONTEXTHELP;
  if (m_runMode && m_aggregate->SmallCaption(0, 0)) exStyle |= WS_EX_TOOLWINDOW;
  CMDIFrameWnd *frame = FormMdiFrame();
  // A modal read always runs in a popup, and without a frame there is no
  // MDI client to hold a child.
  m_mdiChild = frame != nullptr && !modal && (m_mdi || !m_runMode);
  const bool show = !m_runMode || m_visible;
  if (m_hWnd) return true;
  RECT place = m_rect;
  if (m_windowState == 0) ::OffsetRect(&place, kCreationOffset, kCreationOffset);
  const std::string title = FormTitle();
  const char *className = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, nullptr, nullptr, m_aggregate->IconHandle());
  BOOL created = FALSE;
  if (m_mdiChild) {
    created = CMDIChildWnd::Create(className, title.c_str(), (m_style & ~WS_VISIBLE) | WS_CHILD, place, frame, nullptr);
    (void)parameter;
  } else {
    DWORD style = ApplyWindowOptionStyles(m_style, m_options);
    if (modal) {
      style = (style & ~(WS_CHILD | WS_THICKFRAME)) | WS_POPUP;
      if (m_scrollBar == 0 && m_windowState == 0) {
        exStyle |= WS_EX_DLGMODALFRAME;
        style = (style | WS_POPUP | WS_DLGFRAME | kDialogFrameExtra) &
                ~(WS_CHILD | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
      }
    } else {
      // A popup of its own is never a child, whatever the stored style.
      style = (style & ~WS_CHILD) | WS_POPUP;
    }
    if (m_aggregate->TopMost(0, 0)) exStyle |= WS_EX_TOPMOST;
    created = CreateEx(exStyle, className, title.c_str(), style & ~WS_VISIBLE, place.left, place.top,
                       place.right - place.left, place.bottom - place.top, frame ? frame->m_hWnd : nullptr,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), parameter);
  }
  if (!created || !m_hWnd) RaiseError(kErrorFormWindowCreation);
  if (!m_aggregate->ClientEdge(0, 0)) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
  // A menu the script built before the window existed shows now.
  RefreshMenu();
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetFont()), FALSE);
  EnableWindow(!m_runMode || (m_options & kFormOptionEnabled) != 0);
  UpdateFrameKeys();
  InstallPopupMenuKeys();
  ActivateContext();
  OnFormWindowCreated();
  if (m_windowState != 0 && m_runMode) {
    ShowWindow(m_windowState == 2 ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED);
    if (!show) ShowWindow(SW_HIDE);
  } else {
    const RECT frameRect = AdjustRectForFrame(m_rect);
    ::SetWindowPos(m_hWnd, nullptr, frameRect.left, frameRect.top, frameRect.right - frameRect.left,
                   frameRect.bottom - frameRect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  return true;
}

HWND CDefWind::ControlWindowHandle(COrvikPanelObject *control) const {
  if (!m_hWnd || !control) return nullptr;
  if (HWND own = control->Window()) return own;
  return ::GetDlgItem(SurfaceWindow(), control->WindowId());
}

void CDefWind::RestackControlWindows() {
  if (!m_hWnd) return;
  HDWP batch = ::BeginDeferWindowPos(GetControlCount() + 1);
  HWND previous = HWND_TOP;
  // Index 0 ends on top, each later window under the one before it, so the
  // windows' z order is the list's.
  for (int32_t i = 0; i < GetControlCount() && batch; ++i) {
    HWND window = ControlWindowHandle(GetControl(i));
    if (!window) continue;
    batch = ::DeferWindowPos(batch, window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = window;
  }
  if (batch) ::EndDeferWindowPos(batch);
}

int32_t FindFormByWindowHandle(HWND window) {
  for (int32_t i = FormWindowCount() - 1; i >= 0; --i)
    if (GetFormWindowAt(i)->m_hWnd == window && window) return i;
  return -1;
}

void CloseAllFormWindows() {
  for (;;) {
    CDefWind *last = nullptr;
    for (int32_t i = FormWindowCount() - 1; i >= 0 && !last; --i)
      if (GetFormWindowAt(i)->HasWindow()) last = GetFormWindowAt(i);
    if (!last) return;
    // The object lives on for the references that still hold it.
    last->AddRef();
    last->DestroyFormWindow();
    if (last->HasWindow()) last->DestroyWindow();
    last->Release();
  }
}

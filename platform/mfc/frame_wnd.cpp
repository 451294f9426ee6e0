// The frame's creation, layout, command route, item updates and prompts.
#include "platform/mfc/frame_wnd.h"

#include "platform/mfc/control_bar.h"
#include "platform/mfc/dock_bar.h"
#include "platform/mfc/document.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/view.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/win_thread.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Asks the route whether a command's item is enabled, changing nothing.
class CTestCmdUI : public CCmdUI {
 public:
  // Starts TRUE so that a command whose route has no update handler counts as enabled.
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR) override {}
};

// Both ends are inclusive, so key down, key up and character messages pass, along with their
// system-key forms.
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

LPCSTR AfxDefaultWndClass() {
  // A class brush may be a system colour index plus one; the one keeps index 0 distinct from a
  // null brush. Without CS_DBLCLKS the window would receive no double-click messages.
  return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                             reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1)));
}

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
  ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
  if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
}

// One resource ID names the title string, the menu and the accelerator table. When this returns
// FALSE the frame has already deleted itself, so the caller must not touch or delete it.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext) {
  CString text;
  if (text.LoadString(nIDResource)) {
    // Only the text before the first newline is the title: "Notes\nText" gives "Notes". If there
    // is no such string, m_strTitle keeps its earlier value.
    const int end = text.Find('\n');
    m_strTitle = end < 0 ? text : text.Left(end);
  }
  CREATESTRUCTA cs{};
  cs.lpszClass = AfxDefaultWndClass();
  cs.lpszName = m_strTitle;
  cs.style = static_cast<LONG>(dwDefaultStyle);
  cs.x = rectDefault.left;
  cs.y = rectDefault.top;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();  // as any failed creation ends its object
    return FALSE;
  }
  // An override of PreCreateWindow that sets x must also set y, cx and cy, as the sizes start at
  // zero. For x 10, y 20, cx 300, cy 200 the rectangle is 10, 20, 310, 220.
  const RECT rect = cs.x == CW_USEDEFAULT ? rectDefault : RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  if (!Create(cs.lpszClass, cs.lpszName, DWORD(cs.style), rect, pParentWnd, MAKEINTRESOURCEA(nIDResource), 0,
              pContext))
    return FALSE;
  // Members are written only after Create succeeds, because a failed creation has deleted this
  // object.
  m_nIDFrameResource = nIDResource;
  if (LoadAccelTable(MAKEINTRESOURCEA(nIDResource))) m_nIDAccelTable = nIDResource;
  // With a context this message is not sent here; InitialUpdateFrame is the step that sends it to
  // the child windows.
  if (!pContext) SendMessage(WM_INITIALUPDATE);
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA &) { return TRUE; }

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                       CWnd *pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext *pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName) {
    menu = ::LoadMenuA(AfxGetResourceHandle(), lpszMenuName);
    // Stored before the window exists, so handlers that run during creation already see the
    // default menu, and because the object cannot be written to after a failure.
    m_hMenuDefault = menu;
  }
  if (!lpszClassName)
    lpszClassName = AfxDefaultWndClass();
  // Only the left edge marks default placement. Subtracting CW_USEDEFAULT from the right edge
  // would overflow, so the width is passed as CW_USEDEFAULT itself, and the height is then
  // ignored.
  const bool defaultPlace = rect.left == CW_USEDEFAULT;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                defaultPlace ? CW_USEDEFAULT : rect.right - rect.left, defaultPlace ? 0 : rect.bottom - rect.top,
                pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, menu, pContext)) {
    // The object is gone; a window that was made took its menu bar along.
    if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName) {
  // A table already held is never replaced here; ReplaceAccelTable does that.
  if (m_hAccelTable) return FALSE;
  m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), lpszResourceName);
  return m_hAccelTable != nullptr;
}

// Does nothing when the same resource is already loaded. If a load fails the handle is null, so
// the next call with that ID tries again despite the recorded ID.
void CFrameWnd::ReplaceAccelTable(UINT nIDResource) {
  if (m_hAccelTable && m_nIDAccelTable == nIDResource) return;
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
  m_nIDAccelTable = nIDResource;
}

CCreateContext *CFrameWnd::ContextOf(LPCREATESTRUCTA lpcs) {
  return static_cast<CCreateContext *>(lpcs->lpCreateParams);
}

// The client is made before the layout so that there is a pane to receive the leftover space.
// Returning -1 makes the window's creation fail.
int CFrameWnd::OnCreate(LPCREATESTRUCTA lpcs) {
  if (!OnCreateClient(lpcs, ContextOf(lpcs))) return -1;
  RecalcLayout();
  return 0;
}

// A frame with no context or no view class is valid and simply has no view; only a view that was
// asked for and could not be made is a failure.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext *pContext) {
  if (pContext && pContext->m_pNewViewClass && !CreateView(pContext)) return FALSE;
  return TRUE;
}

CWnd *CFrameWnd::CreateView(CCreateContext *pContext, UINT nID) {
  CObject *made = pContext->m_pNewViewClass->CreateObject();
  // The cast gives null both when nothing was made and when the object is not a view; deleting a
  // null pointer is harmless, so one branch serves both.
  auto *view = dynamic_cast<CView *>(made);
  if (!view) {
    delete made;
    return nullptr;
  }
  // A view whose window fails deletes itself in PostNcDestroy.
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, nID, pContext)) return nullptr;
  return view;
}

// The frame owns itself, so it must be allocated with new and not used once its window is gone.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnSize(UINT, int, int) {
  Default();
  // The size arguments are not needed, since RepositionBars reads the client rectangle itself.
  RecalcLayout();
}

void CFrameWnd::OnDestroy() {
  // The frame's own menu goes with the window; a document template's shared
  // menu must not.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  // Floating bars' frames go with the frame that docks them.
  const std::vector<CMiniDockFrameWnd *> floating = m_floatingFrames;
  // The loop walks a copy, so a change to m_floatingFrames while these windows are destroyed
  // cannot upset the iteration.
  for (CMiniDockFrameWnd *frame : floating) frame->DestroyWindow();
  Default();
}

void CFrameWnd::OnSetFocus(CWnd *) {
  if (m_pViewActive && m_pViewActive->GetSafeHwnd()) m_pViewActive->SetFocus();
  else Default();
}

// Passes one shared rectangle to each bar in turn; a bar cuts off the strip it occupies, and the
// leftover window gets the rest. In an 800 by 600 client area, a 30-high top bar and a 20-high
// bottom bar leave the pane 800 by 550 at y 30.
void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver) {
  AFX_SIZEPARENTPARAMS layout{};
  ::GetClientRect(m_hWnd, &layout.rect);
  layout.bStretch = TRUE;
  HWND leftOver = nullptr;
  // Siblings come in Z-order, so a bar higher in that order claims its edge first.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const UINT id = UINT(::GetDlgCtrlID(child));
    // The leftover ID is tested first because it may lie inside the bar range, as it does when
    // RecalcLayout passes 0 to 0xFFFF. It is placed last, once every bar has taken its share.
    if (id == nIDLeftOver) leftOver = child;
    else if (id >= nIDFirst && id <= nIDLast) ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  if (leftOver) {
    const RECT &r = layout.rect;
    ::MoveWindow(leftOver, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void CFrameWnd::RecalcLayout(BOOL) { RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST); }

void CFrameWnd::SetActiveView(CView *pViewNew, BOOL bNotify) {
  CView *old = m_pViewActive;
  if (old == pViewNew) return;
  // Set before the notifications, so a handler that asks for the active view or document already
  // gets the new one.
  m_pViewActive = pViewNew;
  if (!bNotify) return;
  if (old) old->OnActivateView(FALSE, pViewNew, old);
  if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument *CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument *pDoc, BOOL bMakeVisible) {
  if (!m_pViewActive) {
    CWnd *pane = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
    // No notification yet: when bMakeVisible is set, the view is told at the end, after its
    // initial update and after the frame is shown.
    if (auto *view = dynamic_cast<CView *>(pane)) SetActiveView(view, FALSE);
  }
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageA(child, WM_INITIALUPDATE, 0, 0);
  // pDoc only decides whether the title is refreshed; the name comes from the active view's
  // document, which is why a view is chosen first.
  if (pDoc) OnUpdateFrameTitle(TRUE);
  if (bMakeVisible) {
    ActivateFrame();
    if (m_pViewActive) m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
  }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
  ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument *doc = GetActiveDocument();
  // The document's name needs all three: the caller's request, the FWS_ADDTOTITLE style and an
  // active document. "Editor" with document "Untitled" then becomes "Editor - Untitled".
  if (!bAddToTitle || !(GetStyle() & FWS_ADDTOTITLE) || !doc) {
    SetWindowText(m_strTitle);
    return;
  }
  CString title = m_strTitle;
  title += " - ";
  title += doc->GetTitle();
  SetWindowText(title);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  // A null argument restores the frame's own menu. The comparison below avoids a needless redraw
  // of the menu bar.
  HMENU menu = hMenuAlt ? hMenuAlt : m_hMenuDefault;
  if (::GetMenu(m_hWnd) != menu) ::SetMenu(m_hWnd, menu);
}

void CFrameWnd::GetMessageString(UINT nID, CString &rMessage) const {
  CString text;
  if (!text.LoadString(nID)) {
    rMessage = "";
    return;
  }
  // Only the part before the newline is the prompt: "Save the file\nSave" gives "Save the file".
  const int end = text.Find('\n');
  rMessage = end < 0 ? text : text.Left(end);
}

CWnd *CFrameWnd::GetMessageBar() { return CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)); }

// Commands go to the active view, then the frame, then the application, and stop at the first that
// returns TRUE. Other messages are offered to the frame's own handling only.
BOOL CFrameWnd::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (nMessage != WM_COMMAND) return CWnd::OnCmdMsg(nMessage, nID, nCode, pExtra);
  if (m_pViewActive && m_pViewActive->OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  if (CWnd::OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  CWinApp *app = AfxGetApp();
  return app && app->OnCmdMsg(nMessage, nID, nCode, pExtra);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  // A zero lParam with a high word of 0 is a menu choice and 1 an accelerator; control
  // notifications carry a window handle and skip this test. The check matters for shortcuts, which
  // can arrive without their menu item having been updated.
  if (!lParam && HIWORD(wParam) <= 1) {
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(WM_COMMAND, nID, CN_UPDATE_COMMAND_UI, &state);
    // Returning TRUE marks the disabled command as handled, so it never reaches its handler.
    if (!state.m_bEnabled) return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG *pMsg) {
  HACCEL table = GetDefaultAccelerator();
  // A matching key is sent to this frame as a command, so it passes through OnCommand's enabled
  // test; TRUE then tells the caller the message is used up.
  return IsKeyMessage(pMsg->message) && table && ::TranslateAcceleratorA(m_hWnd, table, pMsg);
}

// Refreshes a popup's items just before it appears, by running each command's update handler
// through OnCmdMsg's route.
LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
  Default();
  if (HIWORD(lParam)) return 0;  // the system menu is the window layer's
  HMENU popup = reinterpret_cast<HMENU>(wParam);
  CCmdUI state;
  state.m_pMenu = CMenu::FromHandle(popup);
  state.m_nIndexMax = UINT(::GetMenuItemCount(popup));
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = ::GetMenuItemID(popup, int(state.m_nIndex));
    if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFF) continue;  // separators and popups
    // System commands and the MDI window list are never greyed for want of
    // a handler: the window layer answers them.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
  }
  return 0;
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM) {
  const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
  // Only records which prompt is wanted, except on closing; OnEnterIdle shows it later. System
  // commands are spaced 16 apart, so 0xF010 maps to AFX_IDS_SCFIRST + 1, and an ID of 0 means an
  // empty prompt.
  if (flags == 0xFFFF) {
    // The menu closed: back to the idle prompt at once.
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
    return 0;
  }
  if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP))) m_nIDTracking = 0;
  else if (item >= 0xF000 && item < 0xF1F0) m_nIDTracking = AFX_IDS_SCFIRST + ((item - 0xF000) >> 4);
  else if (item >= AFX_IDM_FIRST_MDICHILD) m_nIDTracking = 0;
  else m_nIDTracking = item;
  return 0;
}

LRESULT CFrameWnd::OnEnterIdle(WPARAM wParam, LPARAM) {
  Default();
  // Waiting for the menu to go idle means sweeping across items does not rewrite the bar for each
  // one, and a prompt already shown is not sent again.
  if (wParam == MSGF_MENU && m_nIDTracking != m_nIDLastMessage) SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
  return 0;
}

// Text in lParam wins over the string ID in wParam; with both zero the bar is cleared. The
// previous ID is returned so a sender can restore it.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  const UINT previous = m_nIDLastMessage;
  if (CWnd *bar = GetMessageBar()) {
    CString message;
    if (lParam) message = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam) GetMessageString(UINT(wParam), message);
    bar->SetWindowText(message);
  }
  // Both are set even without a status bar, so OnEnterIdle sees them equal and does not resend the
  // same prompt.
  m_nIDLastMessage = m_nIDTracking = UINT(wParam);
  return previous;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (auto *bar = dynamic_cast<CControlBar *>(CWnd::FromHandlePermanent(child)))
      bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
  // Floating bars sit in their own frames, not among this window's children, so the loop above
  // does not reach them.
  UpdateFloatingBars(m_bAutoMenuEnable);
  return 0;
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI *pCmdUI) {
  const int key = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL
                  : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                      : VK_SCROLL;
  // The low bit of GetKeyState is the toggle state, not whether the key is held down, so the
  // indicator is enabled while the lock is on.
  pCmdUI->Enable(::GetKeyState(key) & 1);
}

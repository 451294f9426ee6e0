// The MDI frame's client, menus and route, and its document windows.
#include "platform/mfc/mdi_wnd.h"

#include "platform/mfc/doc_template.h"
#include "platform/mfc/document.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_thread.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// The range takes in WM_SYSKEYDOWN and WM_CHAR as well as WM_KEYDOWN; messages outside it skip
// accelerator lookup in both PreTranslateMessage overrides.
bool IsMdiKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext *) {
  // m_hMenuDefault has to be set before the client is made; while it is null the client gets no
  // window menu.
  return CreateClient(lpcs, GetWindowMenuPopup(m_hMenuDefault));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCTA, HMENU hWindowMenu) {
  CLIENTCREATESTRUCT ccs{hWindowMenu, AFX_IDM_FIRST_MDICHILD};
  // For a child window the menu argument carries its id. m_hWndMDIClient is set when this call
  // returns, so messages handled during creation do not see the new client yet.
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, MDICLIENT_CLASS, nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hWnd,
                                      reinterpret_cast<HMENU>(uintptr_t(AFX_IDW_PANE_FIRST)),
                                      nullptr, &ccs);
  return m_hWndMDIClient != nullptr;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  if (!hMenuBar) return nullptr;
  // Scans from the right, so with two matching popups the rightmost wins. An item without a popup
  // skips the inner loop, and a nested submenu reports UINT(-1) as its id and is not searched.
  for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
    HMENU popup = ::GetSubMenu(hMenuBar, i);
    for (int k = 0; popup && k < ::GetMenuItemCount(popup); ++k) {
      const UINT id = ::GetMenuItemID(popup, k);
      if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST) return popup;
    }
  }
  return nullptr;
}

CMDIChildWnd *CMDIFrameWnd::MDIGetActive(BOOL *pbMaximized) const {
  // Without a client, *pbMaximized is left unwritten.
  if (!m_hWndMDIClient) return nullptr;
  HWND active = reinterpret_cast<HWND>(
      ::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(pbMaximized)));
  return dynamic_cast<CMDIChildWnd *>(CWnd::FromHandlePermanent(active));
}

void CMDIFrameWnd::MDIActivate(CWnd *pWndActivate) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->GetSafeHwnd()), 0);
}

// Zero in wParam starts from the active child, and zero in lParam asks for the next child, not the
// previous one.
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }

void CMDIFrameWnd::MDIMaximize(CWnd *pWnd) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd *pWnd) {
  ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()), 0);
}

// The client lists its children in hWindowMenu. Replacing the menu does not repaint the bar, so
// both OnUpdateFrameMenu methods call DrawMenuBar afterwards.
HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu) {
  return reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hFrameMenu),
                                                reinterpret_cast<LPARAM>(hWindowMenu)));
}

CFrameWnd *CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd *child = MDIGetActive();
  return child ? static_cast<CFrameWnd *>(child) : this;
}

CDocument *CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd *child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  if (!hMenuAlt) {
    // With no menu given, the active child picks one. Its method also sets the menu and redraws
    // the bar, so nothing is left to do here.
    if (CMDIChildWnd *child = MDIGetActive()) {
      child->OnUpdateFrameMenu(TRUE, child, nullptr);
      return;
    }
    hMenuAlt = m_hMenuDefault;
  }
  MDISetMenu(hMenuAlt, GetWindowMenuPopup(hMenuAlt));
  ::DrawMenuBar(m_hWnd);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  // Other kinds of message skip the child. A command that the child declines by returning FALSE
  // falls through to the frame.
  if (nMessage == WM_COMMAND)
    if (CMDIChildWnd *child = MDIGetActive(); child && child->OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  return CFrameWnd::OnCmdMsg(nMessage, nID, nCode, pExtra);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG *pMsg) {
  if (!IsMdiKeyMessage(pMsg->message)) return FALSE;
  if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
  // MDI system keys such as Ctrl+F4 arrive as key-down messages; the frame's own accelerators are
  // tried before them.
  return (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
         ::TranslateMDISysAccel(m_hWndMDIClient, pMsg);
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // DefFrameProc activates a child picked from the window menu, which DefWindowProc would not do,
  // and needs the client's handle for it.
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
END_MESSAGE_MAP()

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                          CMDIFrameWnd *pParentWnd, CCreateContext *pContext) {
  if (!pParentWnd) pParentWnd = dynamic_cast<CMDIFrameWnd *>(AfxGetMainWnd());
  if (!pParentWnd || !pParentWnd->m_hWndMDIClient) {
    PostNcDestroy();  // as any failed creation ends its object
    return FALSE;
  }
  if (!lpszClassName)
    lpszClassName = AfxDefaultWndClass();
  // With CW_USEDEFAULT in left, right - left is no real width, so the marker is passed on for both
  // sizes. Otherwise left 10 and right 210 give a width of 200.
  const bool defaultPlace = rect.left == CW_USEDEFAULT;
  MDICREATESTRUCTA mcs{lpszClassName,
                       lpszWindowName,
                       nullptr,  // the program's own classes
                       rect.left,
                       rect.top,
                       defaultPlace ? CW_USEDEFAULT : int(rect.right - rect.left),
                       defaultPlace ? CW_USEDEFAULT : int(rect.bottom - rect.top),
                       dwStyle & ~DWORD(WS_MAXIMIZE | WS_VISIBLE),
                       reinterpret_cast<LPARAM>(pContext)};
  // The client creates the window inside WM_MDICREATE, so the hook must be set just before that
  // message. Both outcomes below have their own unhook call.
  HookNextCreatedWindow();
  HWND made = reinterpret_cast<HWND>(
      ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  if (!made) {
    UnhookFailedCreation(this);  // this object may be gone now
    return FALSE;
  }
  UnhookCreatedWindow();
  return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext) {
  CString text;
  if (text.LoadString(nIDResource)) {
    // The title is the text before the first line break: "Letter\nDoc" gives "Letter". If the
    // string cannot be loaded, m_strTitle keeps its value.
    const int end = text.Find('\n');
    m_strTitle = end < 0 ? text : text.Left(end);
  }
  if (auto *multi = dynamic_cast<CMultiDocTemplate *>(pContext ? pContext->m_pNewDocTemplate : nullptr)) {
    // Set before Create, because an activation during creation already reads m_hMenuShared through
    // OnUpdateFrameMenu.
    m_hMenuShared = multi->SharedMenu();
    m_hAccelShared = multi->m_hAccelTable;
  }
  return Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, dynamic_cast<CMDIFrameWnd *>(pParentWnd), pContext);
}

CCreateContext *CMDIChildWnd::ContextOf(LPCREATESTRUCTA lpcs) {
  // For an MDI child, lpCreateParams points to the MDICREATESTRUCT and not to the context, which
  // Create put in its lParam.
  auto *mcs = static_cast<const MDICREATESTRUCTA *>(lpcs->lpCreateParams);
  return mcs ? reinterpret_cast<CCreateContext *>(mcs->lParam) : nullptr;
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // The client has to destroy the child itself, so that it can activate another one. Nothing of
  // this object is read afterwards.
  MDIDestroy();
  return TRUE;
}

CMDIFrameWnd *CMDIChildWnd::GetMDIFrame() const {
  // The child's parent is the client, so the frame is two steps up.
  HWND client = ::GetParent(m_hWnd);
  return dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(client ? ::GetParent(client) : nullptr));
}

void CMDIChildWnd::MDIActivate() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIDestroy() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIMaximize() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIRestore() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0); }

// On activation an explicit hMenuAlt wins over the shared menu, and the frame's default fills in
// when both are null. On deactivation with no successor the default is shown even if hMenuAlt was
// given.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) {
  CMDIFrameWnd *frame = GetMDIFrame();
  if (!frame) return;
  if (!hMenuAlt) hMenuAlt = m_hMenuShared;
  if (!bActive) {
    // Another child that takes over shows its own menu.
    if (pActivateWnd) return;
    hMenuAlt = frame->m_hMenuDefault;
  } else if (!hMenuAlt) {
    hMenuAlt = frame->m_hMenuDefault;
  }
  frame->MDISetMenu(hMenuAlt, CMDIFrameWnd::GetWindowMenuPopup(hMenuAlt));
  ::DrawMenuBar(frame->GetSafeHwnd());
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  // Create strips WS_VISIBLE, so the window is shown first and then activated.
  ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
  MDIActivate();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument *doc = GetActiveDocument();
  if (bAddToTitle && (GetStyle() & FWS_ADDTOTITLE) && doc) SetWindowText(doc->GetTitle());
  else SetWindowText(m_strTitle);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG *pMsg) {
  CMDIFrameWnd *frame = GetMDIFrame();
  // Keys are translated against the frame's window, so the resulting WM_COMMAND goes to the frame
  // and takes its route back to the active child.
  return IsMdiKeyMessage(pMsg->message) && m_hAccelShared && frame &&
         ::TranslateAcceleratorA(frame->GetSafeHwnd(), m_hAccelShared, pMsg);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CMDIChildWnd::OnMDIActivate(WPARAM, LPARAM lParam) {
  HWND activated = reinterpret_cast<HWND>(lParam);
  // lParam names the child being activated. In a switch, the new child finds its own handle there
  // and sets its menu, while the old one finds another's and returns early. When the last child
  // closes, lParam is null and the frame's default menu comes back.
  OnUpdateFrameMenu(activated == m_hWnd, CWnd::FromHandle(activated), nullptr);
  return 0;
}

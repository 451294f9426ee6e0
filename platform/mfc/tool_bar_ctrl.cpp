/*
 * Creates the tool tip and tool bar controls and turns the longer wrapper calls into their
 * messages. The tip calls share ToolOf, which fills the structure that names a tool by window and
 * id; the callers add the text where one is needed. A control must be created before the other
 * calls, since they send to its window.
 */
#include "platform/mfc/tool_bar_ctrl.h"

#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd *pParentWnd, DWORD dwStyle) {
  InitCommonControls();
  // A popup is owned by a top-level window, so a child window passed as parent is traced up to its
  // root. Without a parent the tip has no owner.
  HWND owner = pParentWnd ? ::GetAncestor(pParentWnd->GetSafeHwnd(), GA_ROOT) : nullptr;
  return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0, owner, nullptr);
}

TOOLINFOA CToolTipCtrl::ToolOf(CWnd *pWnd, UINT_PTR nIDTool, LPCRECT lpRectTool) const {
  TOOLINFOA tool{sizeof(TOOLINFOA), 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, nIDTool, {0, 0, 0, 0}, nullptr, nullptr, 0};
  // nIDTool counts only together with a rectangle; otherwise the window handle takes its place as
  // the id.
  if (lpRectTool) {
    tool.rect = *lpRectTool;
  } else if (pWnd) {
    // A tool without a rectangle is its whole window.
    tool.uFlags |= TTF_IDISHWND;
    tool.uId = reinterpret_cast<UINT_PTR>(pWnd->GetSafeHwnd());
  }
  return tool;
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFOA tool = ToolOf(pWnd, nIDTool, lpRectTool);
  tool.lpszText = const_cast<LPSTR>(lpszText);
  return BOOL(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
}

BOOL CToolTipCtrl::AddTool(CWnd *pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFOA tool = ToolOf(pWnd, nIDTool, lpRectTool);
  tool.hinst = AfxGetResourceHandle();
  // With hinst set, the control takes this as a string resource number, not as a pointer.
  tool.lpszText = MAKEINTRESOURCEA(nIDText);
  return BOOL(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
}

void CToolTipCtrl::DelTool(CWnd *pWnd, UINT_PTR nIDTool) {
  const CRect anyRect;  // a tool with an id is found by it, not by its rectangle
  // Id 0 passes no rectangle and so means the tool that covers the whole window.
  TOOLINFOA tool = ToolOf(pWnd, nIDTool, nIDTool ? &anyRect : nullptr);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd *pWnd, UINT_PTR nIDTool) {
  const CRect anyRect;
  TOOLINFOA tool = ToolOf(pWnd, nIDTool, nIDTool ? &anyRect : nullptr);
  tool.lpszText = const_cast<LPSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  InitCommonControls();
  if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Has to come before any button is added.
  SetButtonStructSize(sizeof(TBBUTTON));
  return TRUE;
}

int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID) {
  TBADDBITMAP source{AfxGetResourceHandle(), nBitmapID};
  return int(SendMessage(TB_ADDBITMAP, WPARAM(nNumButtons), reinterpret_cast<LPARAM>(&source)));
}

int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap *pBitmap) {
  // With a null module the control reads the second member as a bitmap handle instead of a
  // resource id.
  TBADDBITMAP source{nullptr, reinterpret_cast<UINT_PTR>(pBitmap ? pBitmap->GetSafeHandle() : nullptr)};
  return int(SendMessage(TB_ADDBITMAP, WPARAM(nNumButtons), reinterpret_cast<LPARAM>(&source)));
}

CToolTipCtrl *CToolBarCtrl::GetToolTips() const {
  HWND tips = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, TB_GETTOOLTIPS, 0, 0));
  return tips ? static_cast<CToolTipCtrl *>(CWnd::FromHandle(tips)) : nullptr;
}

// The view's life with its document and frame, and its painting.
#include "platform/mfc/view.h"

#include "platform/mfc/document.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"

// Ties the object's life to its window's messages. Creation adds the view to the document passed
// in the creation context, WM_DESTROY takes it out of the frame's active slot, and the end of the
// window deletes the object, whose destructor leaves the document. Updates and painting meet only
// through invalidation: OnUpdate marks the client area, and a later WM_PAINT runs OnPrepareDC and
// then OnDraw.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CFrameWnd *CView::GetParentFrame() const {
  // The frame need not be the direct parent. An ancestor with no CWnd object, or one of another
  // class, gives a null cast and the walk goes on upward.
  for (HWND hwnd = ::GetParent(m_hWnd); hwnd; hwnd = ::GetParent(hwnd))
    if (auto *frame = dynamic_cast<CFrameWnd *>(CWnd::FromHandlePermanent(hwnd))) return frame;
  return nullptr;
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd,
                   UINT nID, CCreateContext *pContext) {
  if (!lpszClassName)
    lpszClassName = AfxDefaultWndClass();
  // CreateEx takes a width and height, so the rectangle's edges are subtracted. pContext travels
  // as the creation parameter that OnCreate reads back.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                  reinterpret_cast<HMENU>(uintptr_t(nID)), pContext);
}

int CView::OnCreate(LPCREATESTRUCTA lpcs) {
  // Without a context or a document the window is still created, and m_pDocument stays null.
  if (auto *context = static_cast<CCreateContext *>(lpcs->lpCreateParams); context && context->m_pCurrentDoc) {
    m_pDocument = context->m_pCurrentDoc;
    m_pDocument->AddView(this);
  }
  return 0;
}

void CView::OnDestroy() {
  // The frame must forget the view here, before PostNcDestroy deletes it, or it would keep a
  // dangling pointer.
  if (CFrameWnd *frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  Default();
}

// The view must therefore come from new, and nothing may use it after this call.
void CView::PostNcDestroy() { delete this; }

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnPrepareDC(CDC *) {}

void CView::OnUpdate(CView *, LPARAM, CObject *) { ::InvalidateRect(m_hWnd, nullptr, TRUE); }

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnActivateView(BOOL bActivate, CView *pActivateView, CView *) {
  if (bActivate && pActivateView == this) SetFocus();
}

LRESULT CView::OnMouseActivate(WPARAM, LPARAM) {
  // The default answer is taken before the active view changes and is returned unchanged.
  LRESULT answer = Default();
  if (CFrameWnd *frame = GetParentFrame()) frame->SetActiveView(this);
  return answer;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

BOOL CView::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  // The view's own handlers win. Only WM_COMMAND goes on to the document.
  if (CWnd::OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  return nMessage == WM_COMMAND && m_pDocument && m_pDocument->OnCmdMsg(nMessage, nID, nCode, pExtra);
}

DROPEFFECT CView::OnDragEnter(COleDataObject *, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT CView::OnDragOver(COleDataObject *, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT CView::OnDragScroll(DWORD, CPoint) { return DROPEFFECT_SCROLL; }
void CView::OnDragLeave() {}
DROPEFFECT CView::OnDropEx(COleDataObject *, DROPEFFECT, DROPEFFECT, CPoint) { return DROPEFFECT(-1); }
BOOL CView::OnDrop(COleDataObject *, DROPEFFECT, CPoint) { return FALSE; }

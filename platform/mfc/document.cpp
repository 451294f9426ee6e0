// The document's views, title and route.
#include "platform/mfc/document.h"

#include <algorithm>

#include "platform/mfc/doc_template.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/view.h"

// Ties a document's life to its views: when the last one leaves the list, a document marked for
// auto-deletion deletes itself. Title changes go out to the frames of its views, and commands it
// does not handle go on to its template. Closing suspends the auto-deletion, so that the object
// lasts until its frames are gone.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)

CDocument::~CDocument() {
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  for (CView *view : m_viewList)
    if (CFrameWnd *frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR lpszPathName) {
  m_strPathName = lpszPathName;
  CString name = lpszPathName;
  // Searches back to the last separator of either kind, so "docs/a.txt" gets the title "a.txt"; a
  // path without one is used whole.
  for (int i = name.GetLength() - 1; i >= 0; --i)
    if (name[i] == '/' || name[i] == '\\') {
      name = name.Mid(i + 1);
      break;
    }
  SetTitle(name);
}

void CDocument::AddView(CView *pView) {
  if (std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  OnChangedViewList();
}

void CDocument::RemoveView(CView *pView) {
  auto at = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (at == m_viewList.end()) return;
  // The next call may delete this document, so no member may be used after it.
  m_viewList.erase(at);
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  if (m_viewList.empty() && m_bAutoDelete) delete this;
}

void CDocument::UpdateAllViews(CView *pSender, LPARAM lHint, CObject *pHint) {
  // Walks a copy, so a view may change the list from its OnUpdate. A null sender leaves out no
  // view.
  for (CView *view : std::vector<CView *>(m_viewList))
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName = "";
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Refuses by default; a document class that reads files overrides it.
BOOL CDocument::OnOpenDocument(LPCSTR) { return FALSE; }

void CDocument::OnCloseDocument() {
  // The last view's going deletes the document: keep it until the end.
  const BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView *view = m_viewList.front();
    CFrameWnd *frame = view->GetParentFrame();
    if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
    else view->DestroyWindow();
    // A view that is not destroyed by then is no longer counted.
    RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (CCmdTarget::OnCmdMsg(nMessage, nID, nCode, pExtra)) return TRUE;
  // Only WM_COMMAND goes on to the template, and only after the document's own map has passed on
  // it.
  return nMessage == WM_COMMAND && m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nMessage, nID, nCode, pExtra);
}

void COleDocument::OnIdle() {
  BOOL visible = FALSE;
  for (CView *view : m_viewList) {
    CFrameWnd *frame = view->GetParentFrame();
    if (frame && frame->m_hWnd && (frame->GetStyle() & WS_VISIBLE)) {
      visible = TRUE;
      break;
    }
  }
  if (visible == m_bLastVisible) return;
  // Stored before the notice, so an idle pass run from within OnShowViews does not report the same
  // change again.
  m_bLastVisible = visible;
  OnShowViews(visible);
}

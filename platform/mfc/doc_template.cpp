// Making documents, frames and views from a template.
#include "platform/mfc/doc_template.h"

#include <algorithm>

#include "platform/mfc/document.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/menu.h"

// Creates a document, its frame and its view from the runtime classes a template holds, and tracks
// what is open. Opening goes in a fixed order: document, frame with view, content, then the first
// update of the views. Two lists carry the state: one of all living templates, and one of open
// documents in each template. Template and document point at each other, so whichever dies first
// must clear the other's reference.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {

// The list is a local static, so it exists as soon as the first template is constructed, even when
// that template is a global in another source file, and it outlives that template.
std::vector<CDocTemplate *> &LiveDocTemplates() {
  static std::vector<CDocTemplate *> templates;
  return templates;
}

}  // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass *pDocClass, CRuntimeClass *pFrameClass,
                           CRuntimeClass *pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  m_strDocStrings.LoadString(nIDResource);
  LiveDocTemplates().push_back(this);
}

// Documents are not deleted here. Clearing their pointer keeps a document that outlives the
// template from calling RemoveDocument on it in its destructor.
CDocTemplate::~CDocTemplate() {
  std::erase(LiveDocTemplates(), this);
  for (CDocument *doc : m_docList) doc->m_pDocTemplate = nullptr;
}

// Returns a copy, so templates made or destroyed during a walk do not disturb the caller's loop.
std::vector<CDocTemplate *> CDocTemplate::ExistingTemplates() { return LiveDocTemplates(); }

void CDocTemplate::OnIdle() {
  // A document's notice may close documents: only those still open are
  // asked.
  const std::vector<CDocument *> documents = m_docList;
  // The lookup compares addresses only, so a document deleted by an earlier notice is skipped
  // without being touched.
  for (CDocument *doc : documents)
    if (std::find(m_docList.begin(), m_docList.end(), doc) != m_docList.end()) doc->OnIdle();
}

// Skips one newline per index. With "A\nMemo\nText", index 1 starts at 2 and ends at the newline
// at 6, giving "Memo"; index 2 starts at 7 and takes the rest, "Text"; index 3 finds no newline
// and returns FALSE with rString empty.
BOOL CDocTemplate::GetDocString(CString &rString, enum DocStringIndex index) const {
  rString = "";
  int start = 0;
  for (int i = 0; i < int(index); ++i) {
    const int next = m_strDocStrings.Find('\n', start);
    if (next < 0) return FALSE;
    start = next + 1;
  }
  const int end = m_strDocStrings.Find('\n', start);
  rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return !rString.IsEmpty();
}

CDocument *CDocTemplate::CreateNewDocument() {
  CObject *made = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
  auto *doc = dynamic_cast<CDocument *>(made);
  // Covers a missing class, a failed creation and an object that is not a document; deleting null
  // does nothing.
  if (!doc) {
    delete made;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd *CDocTemplate::CreateNewFrame(CDocument *pDoc, CFrameWnd *pOther) {
  // The context travels through LoadFrame, so that the view made inside the frame knows its class
  // and its document.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  CObject *made = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto *frame = dynamic_cast<CFrameWnd *>(made);
  if (!frame) {
    delete made;
    return nullptr;
  }
  // A frame that fails to load has deleted itself in PostNcDestroy.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd *pFrame, CDocument *pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument *pDoc) {
  m_docList.push_back(pDoc);
  pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument *pDoc) {
  std::erase(m_docList, pDoc);
  // The pointer is cleared only if it still names this template, so a document already taken over
  // by another keeps its link.
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::SetDefaultTitle(CDocument *pDocument) {
  CString title;
  if (!GetDocString(title, docName)) title = "Untitled";
  char number[16];
  // The counter is raised before use and never lowered: with the name "Memo" the titles run Memo1,
  // Memo2, and a closed document's number is not used again.
  snprintf(number, sizeof number, "%d", ++m_nUntitledCount);
  title += number;
  pDocument->SetTitle(title);
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass *pDocClass, CRuntimeClass *pFrameClass,
                                     CRuntimeClass *pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {
  // Remembered because SharedMenu may load much later, when another resource handle could be
  // current.
  m_menuResources = AfxGetResourceHandle();
  m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

HMENU CMultiDocTemplate::SharedMenu() {
  if (!m_menuLoaded) {
    // Set before loading, so a missing menu is not looked up again and a SharedMenuLoaded override
    // may call SharedMenu without recursing.
    m_menuLoaded = true;
    m_hMenuShared = ::LoadMenuA(m_menuResources, MAKEINTRESOURCEA(m_nIDResource));
    if (m_hMenuShared) SharedMenuLoaded(m_hMenuShared);
  }
  return m_hMenuShared;
}

CMultiDocTemplate::~CMultiDocTemplate() {
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

CDocument *CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument *doc = CreateNewDocument();
  if (!doc) return nullptr;
  // The document lives on its views from here; until it has one, it is ours
  // to delete.
  const BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;
  CFrameWnd *frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  // The failed frame has already gone and the document was kept from deleting itself, so it is
  // deleted here exactly once.
  if (!frame) {
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      // Destroying the frame takes the view with it, and the document follows its last view, so
      // doc must not be used or deleted after this.
      frame->DestroyWindow();
      return nullptr;
    }
  } else {
    if (!doc->OnOpenDocument(lpszPathName)) {
      frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  // Comes last, so the views' first update finds the new or loaded content in place.
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

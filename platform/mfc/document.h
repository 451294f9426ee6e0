// CDocument: the data one or more views show. It keeps its views, its title
// and path, the modified flag and the template that made it, and is the
// next stop of a command after its active view. COleDocument, the base
// some of the system's documents name, follows whether its views show.
#pragma once

#include <vector>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/string.h"

class CDocTemplate;
class CView;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;

  const CString &GetTitle() const { return m_strTitle; }
  // Sets the title and the titles of the frames showing the document.
  virtual void SetTitle(LPCSTR lpszTitle);
  const CString &GetPathName() const { return m_strPathName; }
  // The path, and the title from its file name.
  virtual void SetPathName(LPCSTR lpszPathName);
  CDocTemplate *GetDocTemplate() const { return m_pDocTemplate; }

  BOOL IsModified() const { return m_bModified; }
  void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  void AddView(CView *pView);
  void RemoveView(CView *pView);
  const std::vector<CView *> &GetViews() const { return m_viewList; }
  // Every view but pSender gets OnUpdate with the hint.
  void UpdateAllViews(CView *pSender, LPARAM lHint = 0, CObject *pHint = nullptr);

  // A new, empty document: DeleteContents, not modified.
  virtual BOOL OnNewDocument();
  // Reads the document from a file. Documents that are kept in files
  // override it; the class library has no archive to read one with, so
  // the default fails.
  virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
  // Empties the document before it is used again or closed.
  virtual void DeleteContents() {}
  // Destroys the frames of its views (which delete the views); the
  // document deletes itself with its last view when m_bAutoDelete is set.
  virtual void OnCloseDocument();
  virtual void OnChangedViewList();

  // The route after the document: its template.
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;
  // The application's idle processing reaches each open document through
  // its template; by default nothing happens.
  virtual void OnIdle() {}

  BOOL m_bAutoDelete = TRUE;

 protected:
  friend class CDocTemplate;
  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate *m_pDocTemplate = nullptr;
  std::vector<CView *> m_viewList;
  BOOL m_bModified = FALSE;
};

class COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)
 public:
  // Whether any view lies in a visible frame window (a view without a
  // frame counts for none); when the answer changed since the last pass,
  // OnShowViews hears it.
  void OnIdle() override;
  // The views became shown (TRUE) or hidden (FALSE) in their frames;
  // nothing by default.
  virtual void OnShowViews(BOOL) {}
  // The answer of the last idle pass; FALSE before the first.
  BOOL ViewsShown() const { return m_bLastVisible; }

 protected:
  BOOL m_bLastVisible = FALSE;
};

// Document templates: which document, frame and view classes make a window
// of a kind, with the kind's texts (one resource string, '\n'-separated),
// and for multi-document templates the menu and accelerator table that the
// MDI frame shows while a window of the kind is active (shared by all its
// windows). A template is the last stop of a command after the document.
#pragma once

#include <vector>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/string.h"
#include "platform/win32/user/accelerator.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  // The parts of the template's string, in order.
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };

  ~CDocTemplate() override;

  UINT GetResourceID() const { return m_nIDResource; }
  // Part `index` of the template's string; FALSE (and empty) when it has no
  // such part or it is empty.
  virtual BOOL GetDocString(CString &rString, enum DocStringIndex index) const;

  virtual CDocument *CreateNewDocument();
  // A frame of the template's frame class loaded with its resource id, with
  // a view of its view class on pDoc.
  virtual CFrameWnd *CreateNewFrame(CDocument *pDoc, CFrameWnd *pOther);
  virtual void InitialUpdateFrame(CFrameWnd *pFrame, CDocument *pDoc, BOOL bMakeVisible = TRUE);
  // A new document (path null) or one named by the path; its frame and view,
  // shown. Null when a step fails; what it made is gone again.
  virtual CDocument *OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;

  virtual void AddDocument(CDocument *pDoc);
  virtual void RemoveDocument(CDocument *pDoc);
  const std::vector<CDocument *> &GetDocuments() const { return m_docList; }
  // The idle processing of the template's open documents (CDocument::OnIdle).
  virtual void OnIdle();
  // Every template that exists, in the order they were made: the
  // application's idle processing walks them.
  static std::vector<CDocTemplate *> ExistingTemplates();

 protected:
  CDocTemplate(UINT nIDResource, CRuntimeClass *pDocClass, CRuntimeClass *pFrameClass, CRuntimeClass *pViewClass);
  // "Untitled" names: the template's document name and a number.
  virtual void SetDefaultTitle(CDocument *pDocument);

  UINT m_nIDResource;
  CRuntimeClass *m_pDocClass;
  CRuntimeClass *m_pFrameClass;
  CRuntimeClass *m_pViewClass;
  CString m_strDocStrings;
  std::vector<CDocument *> m_docList;
  int m_nUntitledCount = 0;
};

class CMultiDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CMultiDocTemplate)
 public:
  // Loads the string and the accelerator table of the id.
  CMultiDocTemplate(UINT nIDResource, CRuntimeClass *pDocClass, CRuntimeClass *pFrameClass,
                    CRuntimeClass *pViewClass);
  ~CMultiDocTemplate() override;

  // The shared menu of the id, loaded from the resources the template was
  // made with when first asked for: a run makes every template at start and
  // shows the windows of few, often none. Null when there is no such menu.
  HMENU SharedMenu();

  HACCEL m_hAccelTable = nullptr;

  CDocument *OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;

 protected:
  // Called once with the shared menu just loaded, before anyone sees it.
  virtual void SharedMenuLoaded(HMENU) {}

 private:
  HINSTANCE m_menuResources = nullptr;
  HMENU m_hMenuShared = nullptr;
  bool m_menuLoaded = false;
};

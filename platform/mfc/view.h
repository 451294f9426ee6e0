// CView: a child window of a frame that shows a document. It adds itself to
// the document named by its creation context, paints through OnDraw after
// OnPrepareDC, redraws on OnUpdate, becomes the frame's active view when
// clicked, and passes commands it does not handle to its document.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/drag_loop.h"
#include "platform/win32/user/window.h"

class CDocument;
class COleDataObject;
class CFrameWnd;
class CPrintInfo;
struct CCreateContext;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView() = default;
  ~CView() override;

  CDocument *GetDocument() const { return m_pDocument; }
  CFrameWnd *GetParentFrame() const;

  // A child of pParentWnd with the given id; pContext names the document.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
                      CWnd *pParentWnd, UINT nID, CCreateContext *pContext);
  using CWnd::Create;

  virtual void OnDraw(CDC *pDC) = 0;
  virtual void OnPrepareDC(CDC *pDC);

  // The print protocol (view_print.cpp), run by OnFilePrint: prepare (the
  // dialog, through DoPreparePrinting), begin, for each page prepare the DC
  // and print it, end. Without a page count (maximum page 0xFFFF) one page
  // prints. Views map ID_FILE_PRINT to OnFilePrint.
  virtual BOOL OnPreparePrinting(CPrintInfo *pInfo);
  virtual void OnBeginPrinting(CDC *pDC, CPrintInfo *pInfo);
  virtual void OnPrepareDC(CDC *pDC, CPrintInfo *pInfo);
  virtual void OnPrint(CDC *pDC, CPrintInfo *pInfo);
  virtual void OnEndPrinting(CDC *pDC, CPrintInfo *pInfo);
  // The dialog (or, printing directly, the default printer); FALSE when cancelled.
  BOOL DoPreparePrinting(CPrintInfo *pInfo);
  // Prints the view as a document named after its frame's title; FALSE when
  // nothing was printed (cancelled, aborted or failed).
  BOOL PrintView(CPrintInfo &info);
  void OnFilePrint();
  // After the document changed; the default repaints the whole view.
  virtual void OnUpdate(CView *pSender, LPARAM lHint, CObject *pHint);
  // Once, when the frame is first shown; the default is OnUpdate.
  virtual void OnInitialUpdate();
  virtual void OnActivateView(BOOL bActivate, CView *pActivateView, CView *pDeactiveView);

  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;

  // A drag over the view, from its registered COleDropTarget (points in
  // client coordinates). The defaults take nothing: no effect, and no
  // OnDropEx of their own ((DROPEFFECT)-1), so OnDrop decides.
  virtual DROPEFFECT OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
  // Before each OnDragOver: DROPEFFECT_SCROLL (the default) asks the drop
  // target for the standard scrolling at the edges; any other answer is
  // the step's effect (DROPEFFECT_NONE: go on to OnDragOver).
  virtual DROPEFFECT OnDragScroll(DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave();
  virtual DROPEFFECT OnDropEx(COleDataObject *pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point);
  virtual BOOL OnDrop(COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point);

 protected:
  // Views delete themselves after their last message.
  void PostNcDestroy() override;
  int OnCreate(LPCREATESTRUCTA lpcs);
  void OnDestroy();
  void OnPaint();
  LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

  CDocument *m_pDocument = nullptr;

  DECLARE_MESSAGE_MAP()
};

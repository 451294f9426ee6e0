// The two ends of a drag in the class library's terms. COleDropTarget, once
// registered for a window, hands the drag's steps to its virtuals with the
// point in the window's client coordinates; by default they pass to the
// window's own handlers when it is a view. COleDropSource decides when a
// drag starts, goes on, drops or is cancelled, and how the pointer looks.
#pragma once

#include <memory>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/ole_data_transfer.h"
#include "platform/mfc/wnd.h"

class COleDropSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropSource)
 public:
  COleDropSource() = default;

  // Cancels on Esc or the other mouse button, drops when the button that
  // started the drag is released (cancels instead when the drag never
  // started), and goes on otherwise.
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  // The default asks for the standard pointers.
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  // Waits, holding the capture for pWnd, until the pointer leaves
  // m_rectStartDrag or the drag delay passes (TRUE), or a button is pressed
  // or released or Esc pressed first (FALSE).
  virtual BOOL OnBeginDrag(CWnd *pWnd);

  BOOL m_bDragStarted = FALSE;
  DWORD m_dwButtonCancel = 0;
  DWORD m_dwButtonDrop = 0;
  CRect m_rectStartDrag;
};

class COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  // Takes drops for the window until Revoke or its destruction; FALSE when
  // the window already has a target or is not live.
  BOOL Register(CWnd *pWnd);
  virtual void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
  // Asked before each OnDragOver: an answer other than DROPEFFECT_NONE is
  // the step's effect and OnDragOver is not called. By default a view
  // decides (CView::OnDragScroll); when it asks for the standard scrolling,
  // a pointer resting within nScrollInset pixels of an edge the view can
  // scroll towards scrolls it one line that way after nScrollDelay
  // milliseconds and then every nScrollInterval, answering DROPEFFECT_SCROLL
  // with the effect the keys choose (Ctrl copy, Shift or Alt move, both
  // link, else move). The view gets OnDragLeave when scrolling starts and
  // OnDragEnter again when it stops.
  virtual DROPEFFECT OnDragScroll(CWnd *pWnd, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave(CWnd *pWnd);
  // The drop: OnDropEx first; when it answers (DROPEFFECT)-1 (not handled)
  // and the effect is not none, OnDrop, whose FALSE means no effect.
  virtual DROPEFFECT OnDropEx(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);
  virtual BOOL OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point);

  static int nScrollInset;
  static UINT nScrollDelay;
  static UINT nScrollInterval;

 private:
  class Sink;
  std::unique_ptr<Sink> m_sink;
  HWND m_hWnd = nullptr;
  // The scrolling under way: the scroll-bar codes (or -1) and when the next
  // line goes.
  COleDataObject *m_pDragData = nullptr;
  int m_nScrollCodeV = -1, m_nScrollCodeH = -1;
  DWORD m_dwNextScroll = 0;
};

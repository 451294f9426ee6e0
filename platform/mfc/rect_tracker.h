// CRectTracker: a rectangle on a window with the look of a selection (a
// solid, dotted or hatched border, resize handles inside or outside) that
// the user moves or resizes with the mouse. Track and TrackRubberBand run a
// modal loop with the capture, drawing the moving rectangle inverted on the
// window so that erasing it leaves the window as it was.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/wnd.h"

class CRectTracker {
 public:
  enum StyleFlags {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8,
  };

  CRectTracker() = default;
  CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_rect(*lpSrcRect), m_nStyle(nStyle) {}
  virtual ~CRectTracker() = default;

  CRect m_rect;       // in the window's client coordinates
  UINT m_nStyle = 0;
  int m_nHandleSize = 7;
  CSize m_sizeMin{1, 1};  // the smallest size a resize may leave

  void Draw(CDC *pDC) const;
  // The rectangle with its border and outside handles.
  void GetTrueRect(LPRECT lpTrueRect) const;
  // The part of the tracker at the point (client coordinates).
  int HitTest(CPoint point) const;
  // The sizing pointer for the part under the pointer; FALSE when the
  // pointer is not over the tracker (or not in the client area).
  BOOL SetCursor(CWnd *pWnd, UINT nHitTest) const;
  // Follows the mouse from point (with the left button down) until it is
  // released (TRUE when the rectangle changed) or Esc or the right button
  // cancels (FALSE, the rectangle restored). A hit on a handle resizes, in
  // the middle moves. Without bAllowInvert the result is normalised.
  BOOL Track(CWnd *pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd *pWndClipTo = nullptr);
  // A new rectangle from point to where the button is released; TRUE when
  // it is not empty.
  BOOL TrackRubberBand(CWnd *pWnd, CPoint point, BOOL bAllowInvert = TRUE);

  // Which handles the rectangle shows: bit n for handle n; the middle ones
  // go when the rectangle is too small to hold them.
  virtual UINT GetHandleMask() const;
  // Draws the moving rectangle (inverted, so drawing it twice erases it).
  virtual void DrawTrackerRect(LPCRECT lpRect, CWnd *pWndClipTo, CDC *pDC, CWnd *pWnd);
  virtual void AdjustRect(int nHandle, LPRECT lpRect);
  virtual void OnChangedRect(const CRect &rectOld);

 protected:
  CRect HandleRect(int nHandle) const;
  // A rubber band has no least size: it starts empty.
  BOOL TrackHandle(int nHandle, CWnd *pWnd, CPoint point, CWnd *pWndClipTo, bool rubberBand = false);
};

// CScrollView: a view larger than its window. It keeps the document's size
// in a mapping mode (MM_TEXT, or the metric, English and twips modes), the
// page and line steps, sets the window's scroll bars from them, scrolls on
// the bars' requests, and moves the viewport origin in OnPrepareDC so that
// OnDraw draws in document coordinates.
#pragma once

#include "platform/mfc/geometry.h"
#include "platform/mfc/view.h"

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  // Page and line steps left at this value become a tenth of the total and
  // a tenth of the page.
  static const SIZE sizeDefault;

  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE &sizePage = sizeDefault,
                      const SIZE &sizeLine = sizeDefault);
  CSize GetTotalSize() const { return m_totalLog; }
  // The top-left corner shown, in the mapping mode's units.
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const;
  void ScrollToPosition(POINT pt);
  void GetDeviceScrollSizes(int &nMapMode, SIZE &sizeTotal, SIZE &sizePage, SIZE &sizeLine) const;

  void OnPrepareDC(CDC *pDC) override;
  using CView::OnPrepareDC;  // the printing form stays callable

 protected:
  void UpdateBars();
  void ScrollToDevicePosition(POINT device);
  void OnSize(UINT nType, int cx, int cy);
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnScroll(int bar, WPARAM wParam);

  int m_nMapMode = MM_TEXT;
  CSize m_totalLog{0, 0};
  CSize m_totalDev{0, 0}, m_pageDev{0, 0}, m_lineDev{0, 0};

  DECLARE_MESSAGE_MAP()
};

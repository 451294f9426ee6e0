// Docking: the dock bars along the four sides of a frame's client area, each
// holding control bars in rows (top and bottom) or columns (left and right),
// and the small floating frame a bar lives in when it floats. A dock bar is
// itself a control bar of the frame: it takes the thickness of its rows when
// the frame lays itself out, and none when empty.
#pragma once

#include <vector>

#include "platform/mfc/control_bar.h"
#include "platform/mfc/frame_wnd.h"

class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)
 public:
  explicit CDockBar(BOOL bFloating = FALSE) : m_bFloating(bFloating) {}
  // A child of the frame (or floating frame) along the side dwStyle names.
  BOOL Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID);
  using CWnd::Create;

  // Takes the bar: at lpRect (screen coordinates), in the row or column the
  // rectangle's top (left) falls in and as far along it as its left (top)
  // asks, else in a new row or column after the others.
  void DockControlBar(CControlBar *pBar, LPCRECT lpRect = nullptr);
  // Lets the bar go; FALSE when it was not here.
  BOOL RemoveControlBar(CControlBar *pBar);
  int GetDockedCount() const;
  std::vector<CControlBar *> DockedBars() const;
  // Places the bars in the rows inside the dock bar's client area.
  void LayOutBars();

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // Passes the update to each bar it holds.
  void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

  BOOL m_bFloating;
  BOOL m_bAutoDelete = FALSE;  // made by the frame's EnableDocking, deleted with its window

 protected:
  void PostNcDestroy() override;
  struct Slot {
    CControlBar *bar;
    int along;  // the offset along the row the bar asked for
  };
  BOOL IsHorz() const { return (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
  // The visible bars' size in a row, and a row's thickness.
  CSize BarSize(CControlBar *pBar) const;
  int RowThickness(const std::vector<Slot> &row) const;
  void OnSize(UINT nType, int cx, int cy);

  std::vector<std::vector<Slot>> m_rows;

  DECLARE_MESSAGE_MAP()
};

// The frame of a floating bar: a small tool window with a caption (the
// bar's text), owned by the frame that docks the bar, holding one floating
// dock bar. Closing it hides the bar.
class CMiniDockFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMiniDockFrameWnd)
 public:
  BOOL Create(CFrameWnd *pDockSite, CPoint point);
  using CFrameWnd::Create;
  // Sizes the frame around its dock bar's bars, keeping its top-left corner.
  void RecalcLayout(BOOL bNotify = TRUE) override;

  CDockBar m_wndDockBar{TRUE};
  CFrameWnd *m_pDockSite = nullptr;

 protected:
  void OnClose();
  // A person who moved the frame by its caption and let go over a dock bar
  // of the docking frame (control_bar_drag.cpp) docks its bar there.
  void OnExitSizeMove();
  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()
};

// CSplitterWnd, static only: a grid of panes (views made in place) with bars
// between them that the user drags to share the room anew. Each column (and
// row) has an ideal size and a least size; a column narrower than its least
// size is collapsed to nothing, the last column takes what the others leave.
#pragma once

#include <vector>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/wnd.h"

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  // The width of a bar between two panes.
  static constexpr int kSplitterBar = 6;

  CSplitterWnd() = default;
  ~CSplitterWnd() override;

  BOOL CreateStatic(CWnd *pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  using CWnd::Create;
  // Makes pane (row, col) an object of pViewClass (a CView, or any window
  // class that can be made at run time) with sizeInit as its column's and
  // row's ideal size.
  virtual BOOL CreateView(int row, int col, CRuntimeClass *pViewClass, SIZE sizeInit, CCreateContext *pContext);

  int GetRowCount() const { return int(m_rows.size()); }
  int GetColumnCount() const { return int(m_cols.size()); }
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  void GetColumnInfo(int col, int &cxCur, int &cxMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetRowInfo(int row, int &cyCur, int &cyMin) const;
  CWnd *GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + col; }

  // Places the panes from the ideal sizes; call after changing them.
  virtual void RecalcLayout();

 protected:
  struct Track {
    int ideal = 0;
    int min = 0;
    int current = 0;
  };
  // Sizes along one direction: each track its ideal (none when below its
  // least size), the last one the rest, bars between.
  static void ShareOut(std::vector<Track> &tracks, int room);
  // The bar at a client point: its index along x (columns) or y (rows),
  // or -1.
  int ColumnBarAt(CPoint point) const;
  int RowBarAt(CPoint point) const;
  void TrackBar(bool column, int index, CPoint start);

  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);

  // Panes that are not views (views delete themselves) go with the splitter.
  void PostNcDestroy() override;

  std::vector<Track> m_rows, m_cols;
  std::vector<CWnd *> m_ownedPanes;

  DECLARE_MESSAGE_MAP()
};

// Control bars: windows along an edge of a frame that take their strip of
// the frame's client area when it lays itself out (WM_SIZEPARENT), and whose
// items the frame updates at idle time through CCmdUI. CStatusBar is the
// bar over the status bar control: a row of panes, each with the id of its
// command or indicator, the first one the frame's message pane.
#pragma once

#include <vector>

#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/status_bar.h"

// The bar's own styles (kept apart from the window's style).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_FLOATING 0x0001L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_ALL 0x0040FFFFL

// Pane ids: a plain pane, and the key indicators (texts "CAP", "NUM",
// "SCRL", "OVR" in the resource library).
#define ID_SEPARATOR 0
#define ID_INDICATOR_CAPS 0xE701
#define ID_INDICATOR_NUM 0xE702
#define ID_INDICATOR_SCRL 0xE703
#define ID_INDICATOR_OVR 0xE704

// Pane styles.
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CDockBar;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  // A bar deleted while docked leaves its dock bar first.
  ~CControlBar() override;
  // The sides the bar may dock on (CBRS_ALIGN_ flags; 0: it never docks).
  void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI); }
  // Whether the bar sits in a floating frame of its own.
  BOOL IsFloating() const;
  // The frame whose dock bars hold the bar (also while it floats), or null.
  CFrameWnd *GetDockingFrame() const { return m_pDockSite; }

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

  // The bar's size: its length along the edge (32767 for "all of it") and
  // its thickness.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) = 0;
  // Updates the bar's items through CCmdUI from pTarget's route.
  virtual void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) = 0;

  // A person's drag of a docked bar from `screenStart` (control_bar_drag.cpp):
  // the pointer is the bar's until the button comes up; dropped over a dock
  // bar of its frame that the bar may dock on it docks there, dropped
  // elsewhere it floats with its corner where the pointer took it, and Esc
  // or a drop where it started leaves it as it was. Answers whether the bar
  // moved. Nothing happens in a non-interactive process.
  BOOL DragToDock(CPoint screenStart);
  // The dock bar of the docking frame a drop at the screen point lands on:
  // one the bar may dock on whose rectangle holds the point, or, for an
  // empty one, whose side of the frame's client area the point lies along
  // (within the bar's thickness). 0 for none.
  UINT DockBarUnder(CPoint screen) const;

 protected:
  LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);

  DWORD m_dwStyle = 0;

 public:
  DWORD m_dwDockStyle = 0;
  CDockBar *m_pDockBar = nullptr;     // the dock bar holding the bar, or null
  CFrameWnd *m_pDockSite = nullptr;   // the frame that docks it

 protected:
  DECLARE_MESSAGE_MAP()
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  // A status bar control along the parent's bottom edge; with a sizing
  // frame on the parent, a size grip in its corner.
  using CWnd::Create;
  virtual BOOL Create(CWnd *pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                      UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id; an indicator's text (and width) is its resource
  // string. FALSE when an id has no text (the pane stays empty). The first
  // pane, when it is ID_SEPARATOR, stretches and has no border.
  BOOL SetIndicators(const UINT *lpIDArray, int nIDCount);
  int GetCount() const { return int(m_panes.size()); }
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void GetPaneInfo(int nIndex, UINT &nID, UINT &nStyle, int &cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  // A disabled pane shows no text.
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  struct Pane {
    UINT nID = 0;
    UINT nStyle = 0;
    int cxText = 0;
    CString strText;
  };
  // The parts of the control from the panes' widths: the stretching pane
  // takes what the others leave.
  void UpdateAllPanes();
  void ShowPaneText(int nIndex);
  int TextWidth(LPCSTR text) const;
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  void OnSize(UINT nType, int cx, int cy);

  std::vector<Pane> m_panes;

  DECLARE_MESSAGE_MAP()
};

// CFrameWnd, the class library's frame: a top-level window that owns a menu
// and an accelerator table loaded by resource id, lays out its control bars
// and the view (or MDI client) between them, routes commands to its active
// view and that view's document before itself and the application, updates
// menu items and bar panes through CCmdUI, and shows menu prompts in the
// status bar's first pane.
#pragma once

#include <vector>

#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/window.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;
class CControlBar;
class CDockBar;
class CMiniDockFrameWnd;

// The class library's private messages.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_INITIALUPDATE 0x0364

// Ids of the frame's parts and texts.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDS_SCFIRST 0xEF00
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define AFX_IDM_WINDOW_FIRST 0xE130
#define AFX_IDM_WINDOW_LAST 0xE13F

// The frame's title takes the active document's name.
#define FWS_ADDTOTITLE 0x00008000L

// What a frame and its view are made with.
struct CCreateContext {
  CRuntimeClass *m_pNewViewClass = nullptr;
  CDocument *m_pCurrentDoc = nullptr;
  CDocTemplate *m_pNewDocTemplate = nullptr;
  CView *m_pLastView = nullptr;
  CFrameWnd *m_pCurrentFrame = nullptr;
};

// WM_SIZEPARENT's lParam: the part of the frame's client area still free;
// each bar takes its strip from it.
struct AFX_SIZEPARENTPARAMS {
  RECT rect;
  BOOL bStretch;
};

// The window class of frames and views that name none: double clicks, the
// arrow cursor, the window colour.
LPCSTR AfxDefaultWndClass();

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  static const RECT rectDefault;  // CW_USEDEFAULT position and size

  // With auto-disable, menu items whose command nobody handles are greyed.
  BOOL m_bAutoMenuEnable = TRUE;
  HMENU m_hMenuDefault = nullptr;  // the frame's own menu, destroyed with it
  HACCEL m_hAccelTable = nullptr;
  CString m_strTitle;

  // The title (the resource string's text before its first '\n'), the menu
  // and the accelerators of the resource id, then the window.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd *pParentWnd = nullptr, CCreateContext *pContext = nullptr);
  // LoadFrame's last word on the window class, style and rectangle before
  // the window is made; FALSE stops the creation. By default nothing
  // changes.
  virtual BOOL PreCreateWindow(CREATESTRUCTA &cs);
  using CWnd::Create;
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT &rect = rectDefault, CWnd *pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext *pContext = nullptr);
  BOOL LoadAccelTable(LPCSTR lpszResourceName);
  // Drops the frame's key table and takes the table of the id instead (none
  // when the library has no such table); nothing when the frame holds that
  // id's table already. The id LoadFrame was given brings the frame's own
  // table back.
  void ReplaceAccelTable(UINT nIDResource);
  UINT FrameResourceId() const { return m_nIDFrameResource; }

  // Control bars take their strips (WM_SIZEPARENT to each child whose id
  // lies in nIDFirst..nIDLast), the child nIDLeftOver gets the rest.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver);
  virtual void RecalcLayout(BOOL bNotify = TRUE);

  // Docking (frame_docking.cpp). EnableDocking makes the dock bars of the
  // sides named (CBRS_ALIGN_ flags) around the client area; DockControlBar
  // puts a bar on one (nDockBarID 0: the first its dock style allows, in the
  // order top, bottom, left, right), at lpRect (screen coordinates) or in a
  // new row; FloatControlBar puts it in a floating frame of its own whose
  // top-left corner is at point. Each lays the frame out again.
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar *pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void FloatControlBar(CControlBar *pBar, CPoint point, DWORD dwStyle = 0x2000L /* CBRS_ALIGN_TOP */);
  void ShowControlBar(CControlBar *pBar, BOOL bShow, BOOL bDelay);
  // The dock bar of the id, or null when docking on that side is not enabled.
  CDockBar *GetDockBar(UINT nDockBarID) const;
  // A floating frame going away leaves the frame's list.
  void ForgetFloatingFrame(CMiniDockFrameWnd *pFrame);

  CView *GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView *pViewNew, BOOL bNotify = TRUE);
  virtual CDocument *GetActiveDocument();
  // This frame; an MDI frame answers its active child.
  virtual CFrameWnd *GetActiveFrame() { return this; }
  // The first view becomes active, every view gets its initial update, the
  // title follows the document, and the frame is shown.
  void InitialUpdateFrame(CDocument *pDoc, BOOL bMakeVisible);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  // Shows the frame (nCmdShow -1: SW_SHOW) and brings it to the top.
  virtual void ActivateFrame(int nCmdShow = -1);
  // Shows hMenuAlt, or the frame's own menu when null.
  virtual void OnUpdateFrameMenu(HMENU hMenuAlt);

  // The prompt of a command: its resource string up to the first '\n'.
  virtual void GetMessageString(UINT nID, CString &rMessage) const;
  // The status bar (the child AFX_IDW_STATUS_BAR), or null.
  CWnd *GetMessageBar();
  void SetMessageText(LPCSTR lpszText) { SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText)); }
  void SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID); }

  // The route of a command: the active view (then its document and the
  // document's template), the frame itself, then the application.
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  // A command from a menu or an accelerator runs only while its item would
  // be enabled (an update handler that disables it stops it).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  virtual BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext *pContext);
  // The context a WM_CREATE carries (an MDI child finds it elsewhere).
  virtual CCreateContext *ContextOf(LPCREATESTRUCTA lpcs);
  CWnd *CreateView(CCreateContext *pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // The accelerators to try (an MDI frame prefers its active child's).
  virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }
  // Frames delete themselves after their last message.
  void PostNcDestroy() override;

  int OnCreate(LPCREATESTRUCTA lpcs);
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  void OnSetFocus(CWnd *pOldWnd);
  LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
  LRESULT OnEnterIdle(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  void OnUpdateKeyIndicator(CCmdUI *pCmdUI);

  // A bar's tool tip: the part of the command's resource string after '\n'.
  void OnToolTipText(UINT nID, NMHDR *pNMHDR, LRESULT *pResult);
  // The idle update of the bars in floating frames (frame_docking.cpp).
  void UpdateFloatingBars(BOOL bDisableIfNoHndler);

  CView *m_pViewActive = nullptr;
  std::vector<CMiniDockFrameWnd *> m_floatingFrames;  // owned: destroyed with the frame
  UINT m_nIDTracking = 0;     // the item the menu has selected, for its prompt
  UINT m_nIDLastMessage = 0;  // the prompt shown
  UINT m_nIDFrameResource = 0;  // LoadFrame's id: the frame's own key table
  UINT m_nIDAccelTable = 0;     // the id whose key table the frame holds

  DECLARE_MESSAGE_MAP()
};

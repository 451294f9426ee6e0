// The multiple-document frames: CMDIFrameWnd makes the MDI client between
// its bars, offers commands to its active child first, and shows the active
// child's shared menu (its own when no child is open); CMDIChildWnd is a
// document window inside the client, made through WM_MDICREATE, that swaps
// the frame's menu to its template's as it becomes active.
#pragma once

#include "platform/mfc/frame_wnd.h"
#include "platform/win32/user/mdi_client.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  HWND m_hWndMDIClient = nullptr;

  // The client (id AFX_IDW_PANE_FIRST, sunken edge) with the window menu:
  // the popup of the frame's menu that holds the window commands.
  virtual BOOL CreateClient(LPCREATESTRUCTA lpCreateStruct, HMENU hWindowMenu);
  // The popup of a menu bar that holds a command of AFX_IDM_WINDOW_FIRST ..
  // AFX_IDM_WINDOW_LAST; null when none does.
  static HMENU GetWindowMenuPopup(HMENU hMenuBar);

  CMDIChildWnd *MDIGetActive(BOOL *pbMaximized = nullptr) const;
  void MDIActivate(CWnd *pWndActivate);
  void MDINext();
  void MDIMaximize(CWnd *pWnd);
  void MDIRestore(CWnd *pWnd);
  // Answers the frame's previous menu.
  HMENU MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu);

  CFrameWnd *GetActiveFrame() override;
  CDocument *GetActiveDocument() override;
  void OnUpdateFrameMenu(HMENU hMenuAlt) override;
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext *pContext) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  HMENU m_hMenuShared = nullptr;   // the template's menu, not owned
  HACCEL m_hAccelShared = nullptr;  // the template's accelerators, not owned

  // Made hidden by the MDI client of pParentWnd (the main window when
  // null); ActivateFrame shows and activates it.
  using CFrameWnd::Create;
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT &rect,
              CMDIFrameWnd *pParentWnd, CCreateContext *pContext);
  // The title from the resource string; the shared menu and accelerators
  // from the context's template.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext) override;
  BOOL DestroyWindow() override;

  CMDIFrameWnd *GetMDIFrame() const;
  void MDIActivate();
  void MDIDestroy();
  void MDIMaximize();
  void MDIRestore();

  // Becoming active shows the shared menu; the last child going shows the
  // frame's own.
  virtual void OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt);
  using CFrameWnd::OnUpdateFrameMenu;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  // Shows the window and makes it the active child.
  void ActivateFrame(int nCmdShow = -1) override;
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  CCreateContext *ContextOf(LPCREATESTRUCTA lpcs) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnMDIActivate(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};
